#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "monitor/AlarmRules.h"
#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"
#include "program/LazyModules.h"
#include "program/ModuleLoader.h"
#include "service/Journal.h"
#include "service/ServiceConfig.h"
#include "service/ServiceSource.h"
#include "service/ServiceViews.h"
#include "shared/Clock.h"
#include "shared/ProgramState.h"

class Publisher;
struct HeadlessOptions;

// The core's settings that a configuration gives.
struct ServiceSettings {
  MonitorSettings monitor;
  AlarmSettings alarm;
  MailSettings mail;
};
ServiceSettings settingsFor(const ServiceConfig& config);

// The program without a display: the monitoring core alone, configured from
// the configuration file, reporting to a journal.
class HeadlessService : public QObject {
  Q_OBJECT
 public:
  HeadlessService(const HeadlessOptions& options, QString configFile, const ServiceConfig& config,
                  QObject* parent = nullptr);
  ~HeadlessService() override;

  // Applies the configuration, starts monitoring and tells systemd.
  void start();
  // Ends as the desktop ends: during an alert after its sound block; e-mails
  // on their way get their bounded time, clients are closed; finished() follows.
  void stop();
  // Reads the configuration file again; a valid one replaces the running one.
  void reload();

 signals:
  void finished();

 private:
  // Takes the settings anew, as closing the desktop's settings panel does.
  void apply(const ServiceConfig& config);
  void startSettingsMode();
  // A reload: only what changed.
  void applyChanges(const ServiceConfig& next);
  void shutDown();
  void onReading(const PublishedReading& reading);
  void watchConnections();
  // A new publisher from the configuration file, the old one said goodbye.
  void startPublisher();
  // A sensor without a good reading for lost_after seconds, and its return:
  // a journal line, its status on MQTT and an e-mail to the alarm's recipients.
  void sensorLost(bool lost);

  QString configFile_;
  std::optional<QString> mqttOption_;  // --mqtt, over the file's host and port
  ServiceConfig config_;
  SystemClock clock_;
  ProgramState state_;
  ModuleLoader modules_;  // e-mail, MQTT and the remote ends, loaded on first use
  LazyMailTransport mail_;
  SourceSwitch source_;
  ObservingPublisher observer_;
  std::unique_ptr<Publisher> mqtt_;
  ServiceViews views_;
  AlarmRules alarm_;
  MonitorCycle cycle_;
  RemoteLink link_;
  QTimer connections_;
  QTimer lost_;
  bool lostSaid_ = false;
  bool serverConnected_ = false;  // as a remote client
  bool stopping_ = false;
  bool shutDown_ = false;
  int readings_ = 0;
  int stallAfter_ = -1;  // a test's stalled cycle: monitoring stops after this many readings
};
