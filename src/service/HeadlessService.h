#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "mail/CurlMailTransport.h"
#include "service/Journal.h"
#include "service/ServiceConfig.h"
#include "service/ServiceSource.h"
#include "shared/Clock.h"

class MqttPublisher;
class OstrelaApp;
struct HeadlessOptions;

// The program without a display: the desktop's panels on the offscreen
// platform, configured from the configuration file, reporting to a journal.
class HeadlessService : public QObject {
  Q_OBJECT
 public:
  HeadlessService(const HeadlessOptions& options, QString configFile, bool configMustExist,
                  const ServiceConfig& config, QObject* parent = nullptr);
  ~HeadlessService() override;

  // Applies the configuration, starts monitoring and tells systemd.
  void start();
  // Ends as the desktop ends: e-mails on their way get their bounded time,
  // clients are closed; finished() follows.
  void stop();
  // Reads the configuration file again; a valid one replaces the running one.
  void reload();

 signals:
  void finished();

 private:
  void onReading(const PublishedReading& reading);
  void onAlert(bool shown);
  void watchConnections();
  // A new publisher from the configuration file, the old one said goodbye.
  void startPublisher();

  QString configFile_;
  std::optional<QString> mqttOption_;  // --mqtt, over the file's host and port
  bool configMustExist_;
  ServiceConfig config_;
  SystemClock clock_;
  JournalMessages messages_;
  SilentSoundPlayer alertPlayer_;
  SilentSoundPlayer testPlayer_;
  CurlMailTransport mail_;
  SourceSwitch source_;
  ObservingPublisher observer_;
  std::unique_ptr<MqttPublisher> mqtt_;
  std::unique_ptr<OstrelaApp> app_;
  QTimer connections_;
  bool serverConnected_ = false;  // as a remote client
  bool alertShown_ = false;
  bool stopping_ = false;
  int readings_ = 0;
  int stallAfter_ = -1;  // a test's stalled cycle: monitoring stops after this many readings
};
