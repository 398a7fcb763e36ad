#pragma once
// HttpFace: what the service serves over HTTP, kept on the event loop's side.

#include <QList>
#include <QString>
#include <map>
#include <memory>

#include "http/HttpModule.h"
#include "publish/PublishedReading.h"
#include "service/ServiceConfig.h"

class ModuleLoader;

// Keeps each sensor's last reading, counts and hour of history, and hands the
// HTTP server a fresh immutable snapshot after each reading. Without [http]
// it keeps nothing and the HTTP module is never loaded.
class HttpFace {
 public:
  using Report = std::function<void(const QString&)>;
  HttpFace(ModuleLoader& modules, Report report);
  ~HttpFace();

  // The [http] settings and the sensors watched; a server whose settings
  // changed starts anew.
  void configure(const HttpSettings& settings, const QList<SensorConfig>& sensors);
  void take(const QString& sensorName, const PublishedReading& reading);
  // An alarm notice by e-mail, delivered or not.
  void mailNotice(bool delivered);
  void webhookNotice(bool delivered);

  bool serving() const { return server_ != nullptr; }

 private:
  struct Sensor {
    SensorConfig config;
    std::shared_ptr<const SensorStatus> status;
    HistoryRing history;
  };
  void publish();
  static std::shared_ptr<const SensorStatus> statusOf(const Sensor& sensor, const PublishedReading* reading,
                                                      const SensorStatus* before);

  ModuleLoader& modules_;
  Report report_;
  HttpSettings settings_;
  std::shared_ptr<SnapshotBoard> board_ = std::make_shared<SnapshotBoard>();
  std::unique_ptr<HttpServer> server_;
  QList<QString> order_;
  std::map<QString, Sensor> sensors_;
  NoticeCounts notices_;
};
