#pragma once

#include <QTimer>
#include <memory>

#include "alarm/SoundPlayer.h"
#include "chart/ChartWindow.h"
#include "mail/MailTransport.h"
#include "notify/WebhookSender.h"
#include "publish/Publisher.h"
#include "remote/RemoteModule.h"

class ModuleLoader;
struct MqttSetup;

// A sound player that loads the sound module at its first play. Without the
// module every play is silent but still lasts the sound's length, so an alert
// paces itself as it would with sound.
class LazySoundPlayer final : public SoundPlayer {
  Q_OBJECT
 public:
  explicit LazySoundPlayer(ModuleLoader& modules, QObject* parent = nullptr);
  ~LazySoundPlayer() override;

  void play(const QString& file) override;
  void stop() override;
  bool isPlaying() const override;

 private:
  SoundPlayer* player();
  void endSilence();

  ModuleLoader& modules_;
  std::unique_ptr<SoundPlayer> player_;
  bool tried_ = false;
  QTimer silence_;
};

// A mail transport that loads the mail module with the first e-mail. Without
// the module each e-mail fails with a clear error.
class LazyMailTransport final : public MailTransport {
  Q_OBJECT
 public:
  explicit LazyMailTransport(ModuleLoader& modules, QObject* parent = nullptr);
  ~LazyMailTransport() override;

  void send(const OutgoingMail& mail) override;
  void finishPending(std::chrono::milliseconds bound) override;

 private:
  ModuleLoader& modules_;
  std::unique_ptr<MailTransport> transport_;
  bool tried_ = false;
};

// Webhooks through the notify module, loaded with the first notice. Without
// the module each notice fails with a clear error.
class LazyWebhookSender final : public WebhookSender {
  Q_OBJECT
 public:
  explicit LazyWebhookSender(ModuleLoader& modules, QObject* parent = nullptr);
  ~LazyWebhookSender() override;

  void send(const WebhookRequest& request) override;
  void finishPending(std::chrono::milliseconds bound) override;

 private:
  ModuleLoader& modules_;
  std::unique_ptr<WebhookSender> sender_;
  bool tried_ = false;
};

// The chart window from the chart module, loaded when the chart is first needed.
ChartFactory moduleChartFactory(ModuleLoader& modules);

// Remote monitoring from the remote module, loaded when the settings panel is made.
RemoteFactory moduleRemoteFactory(ModuleLoader& modules);

// A publisher to the configured broker that loads the MQTT module with the
// first reading (the publisher connects only then anyway). Without the module
// readings are not published.
class LazyPublisher final : public Publisher {
 public:
  LazyPublisher(ModuleLoader& modules, const MqttSetup& setup, QString hostName);
  ~LazyPublisher() override;
  void publish(const PublishedReading& reading) override;

 private:
  ModuleLoader& modules_;
  std::unique_ptr<MqttSetup> setup_;
  QString hostName_;
  std::unique_ptr<Publisher> publisher_;
};
