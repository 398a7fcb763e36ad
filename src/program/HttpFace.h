#pragma once
// HttpFace: what the program serves over HTTP, kept on the event loop's side.

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "http/HttpModule.h"
#include "publish/PublishedReading.h"
#include "shared/Thresholds.h"

class ModuleLoader;

// One sensor as the HTTP face describes it, whichever face watches it.
struct HttpSensor {
  QString key;     // what its readings are handed in under
  QString name;    // the label it is scraped and asked for by
  QString title;   // what a person reads on the page
  QString source;  // as configured
  bool fahrenheitShown = false;
  int decimals = 2;
  int refreshMs = 1100;
  bool alarmArmed = false;
  Thresholds limits;  // the alarm's, in the unit below
  bool limitsCelsius = true;
  bool operator==(const HttpSensor&) const = default;
};

// Keeps each sensor's last reading, counts and hour of history, and hands the
// HTTP server a fresh immutable snapshot after each reading. Unless enabled
// it keeps nothing and the HTTP module is never loaded.
class HttpFace {
 public:
  using Report = std::function<void(const QString&)>;
  HttpFace(ModuleLoader& modules, Report report);
  ~HttpFace();

  // The settings and the sensors watched; a server whose settings changed
  // starts anew. A sensor keeps its history while its name stays.
  void configure(const HttpSettings& settings, const QList<HttpSensor>& sensors);
  void take(const QString& key, const PublishedReading& reading);
  // An alarm notice by e-mail, delivered or not.
  void mailNotice(bool delivered);
  void webhookNotice(bool delivered);

  bool serving() const { return server_ != nullptr; }
  const HttpSettings& settings() const { return settings_; }
  QList<HttpSensor> sensors() const;

 private:
  struct Sensor {
    HttpSensor config;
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
