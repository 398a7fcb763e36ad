#pragma once
// SensorWatch: one sensor of the service, with its own cycle, alarm and journal lines.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

#include "monitor/AlarmRules.h"
#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"
#include "monitor/SensorMonitor.h"
#include "notify/Notice.h"
#include "service/Journal.h"
#include "service/ServiceConfig.h"
#include "service/ServiceSource.h"
#include "shared/Clock.h"
#include "shared/ProgramState.h"

class MailTransport;
class WebhookSender;
class ModuleLoader;
class Publisher;

// The core's settings that a sensor's configuration gives.
struct ServiceSettings {
  MonitorSettings monitor;
  AlarmSettings alarm;
  MailSettings mail;
};
ServiceSettings settingsFor(const SensorConfig& config);

// What every sensor of one service shares.
struct SensorWatchShared {
  ModuleLoader& modules;  // the remote ends, loaded on first use
  MailTransport& mail;
  WebhookSender& webhooks;
  quint16 remotePort = 100;  // for a sensor without remote_port=
};

// One sensor watched as the desktop watches its one: the monitoring core's
// cycle, alarm and remote link, reporting on the journal with the sensor's
// name before each line, its readings to its own publisher.
class SensorWatch : public QObject {
  Q_OBJECT
 public:
  SensorWatch(SensorWatchShared shared, const SensorConfig& config, QObject* parent = nullptr);
  ~SensorWatch() override;

  const SensorConfig& config() const { return config_; }

  // Takes the settings and starts monitoring, as closing the settings panel does.
  void start();
  // A reload: only what changed.
  void change(const SensorConfig& next);
  // MQTT: null for none. The old one is handed back, to say its goodbye
  // away from the event loop.
  [[nodiscard]] std::unique_ptr<Publisher> setPublisher(std::unique_ptr<Publisher> publisher);
  // Ends as the close box: during an alert after its sound block; down() follows.
  void stop();
  // Ends now; down() follows.
  void shutDown();

  // A line on standard error, with the sensor's name before it.
  void note(const QString& text) const;

  // Its cycle completes readings (good or failed) as its rate has them come:
  // none for two periods and the longest read's time means a hung read.
  bool alive() const;

 signals:
  // The cycle completed a reading, good or failed.
  void ticked();
  // That reading, as published.
  void readingShown(const PublishedReading& reading);
  void down();

 private:
  void apply();
  void onReading(const PublishedReading& reading);
  void watchConnections();
  // No good reading for lost_after seconds, and the return: a journal line,
  // the status on MQTT and an e-mail to the alarm's recipients.
  void sensorLost(bool lost);
  // The alert raised or ended: a journal line and the webhooks.
  void alerted(bool raised);
  // To the sensor's webhooks, once the reading that caused it has been taken.
  void tellWebhooks(NoticeEvent event, const QString& text);

  SensorWatchShared shared_;
  SensorConfig config_;
  QString prefix_;  // "NAME: ", or nothing for the one sensor of a plain file
  SystemClock clock_;
  ProgramState state_;
  ObservingPublisher observer_;
  std::unique_ptr<Publisher> publisher_;
  SensorMonitor monitor_;
  // Its parts, by the names this file has always used.
  AlarmRules& alarm_;
  MonitorCycle& cycle_;
  RemoteLink& link_;
  QTimer connections_;
  QTimer lost_;
  bool lostSaid_ = false;
  QString alertText_;
  bool alertShown_ = false;
  std::optional<PublishedReading> lastReading_;
  std::optional<double> alertLimitCelsius_;  // the limit the alert in force crossed
  bool serverConnected_ = false;             // as a remote client
  bool stopping_ = false;
  bool down_ = false;
  int readings_ = 0;
  std::chrono::steady_clock::time_point lastTick_ = std::chrono::steady_clock::now();
  int stallAfter_ = -1;  // a test's stalled cycle: monitoring stops after this many readings
};
