#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

#include "program/HttpFace.h"
#include "program/LazyModules.h"
#include "program/ModuleLoader.h"
#include "publish/RetiredPublishers.h"
#include "service/SensorWatch.h"
#include "service/ServiceConfig.h"

struct HeadlessOptions;
struct MqttSetup;

// The program without a display: the monitoring core alone, once for each
// sensor of the configuration file, reporting to a journal.
class HeadlessService : public QObject {
  Q_OBJECT
 public:
  HeadlessService(const HeadlessOptions& options, QString configFile, const ServiceConfig& config,
                  QObject* parent = nullptr);
  ~HeadlessService() override;

  // Starts every sensor and tells systemd.
  void start();
  // Ends as the desktop ends: each sensor during an alert after its sound
  // block; e-mails on their way get their bounded time; finished() follows.
  // Called again, it ends without those waits; e-mails still on their way
  // are given up, and said so.
  void stop();
  // Reads the configuration file again; a valid one replaces the running one:
  // sensors added start, sensors gone stop, the others take what changed.
  void reload();

 signals:
  void finished();

 private:
  SensorWatch& add(const SensorConfig& sensor);
  void remove(const QString& name);
  // The MQTT setup from the configuration file, its notes on the journal.
  void readMqttSetup();
  std::unique_ptr<Publisher> publisherFor(const SensorConfig& sensor);
  // The watchdog is fed once every sensor's cycle has completed a reading.
  void ticked(SensorWatch* sensor);
  void sensorDown(SensorWatch* sensor);

  QString configFile_;
  std::optional<QString> mqttOption_;  // --mqtt, over the file's host and port
  ServiceConfig config_;
  ModuleLoader modules_;       // e-mail, MQTT and the remote ends, loaded on first use
  RetiredPublishers retired_;  // before the module that made them is unloaded
  LazyMailTransport mail_;
  LazyWebhookSender webhooks_;
  int draining_ = 0;  // mail and webhooks still finishing at the end
  SensorWatchShared shared_;
  std::unique_ptr<MqttSetup> mqtt_;
  HttpFace http_;                                            // [http]: the module is loaded only then
  std::map<QString, std::unique_ptr<SensorWatch>> sensors_;  // by name
  QSet<SensorWatch*> ticked_;
  QTimer watchdog_;  // with the manager's period: fed while every sensor is alive
  bool stopping_ = false;
  bool hurry_ = false;     // asked to stop a second time
  bool mailWait_ = false;  // every sensor is down; the e-mails are waited for
};
