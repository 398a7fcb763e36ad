/*
 * Wrappers that load a plugin module on first use and forward to the object it creates, relaying
 * that object's signals as their own. A tried_ flag makes each load attempt happen once, so a
 * missing module is not looked for again. Without its module, the sound player times a silence as
 * long as the file, while mail and webhooks report failure on a later turn of the event loop. The
 * factory functions capture the ModuleLoader by reference, so it must outlive them.
 */
#include "program/LazyModules.h"

#include "alarm/SoundModule.h"
#include "alarm/WavLength.h"
#include "mail/MailModule.h"
#include "notify/NotifyModule.h"
#include "program/ModuleLoader.h"
#include "publish/MqttSetup.h"
#include "publish/PublishModule.h"

LazySoundPlayer::LazySoundPlayer(ModuleLoader& modules, QObject* parent)
    : SoundPlayer(parent), modules_(modules) {
  silence_.setSingleShot(true);
  connect(&silence_, &QTimer::timeout, this, &LazySoundPlayer::endSilence);
}

LazySoundPlayer::~LazySoundPlayer() = default;

// Only the first call asks for the module; after a failed load every later call returns null at
// once.
SoundPlayer* LazySoundPlayer::player() {
  if (!tried_) {
    tried_ = true;
    if (auto* module = modules_.module<SoundModule>(ModuleLoader::Sound)) {
      player_ = module->createSoundPlayer();
      connect(player_.get(), &SoundPlayer::finished, this, &SoundPlayer::finished);
    }
  }
  return player_.get();
}

void LazySoundPlayer::play(const QString& file) {
  if (SoundPlayer* real = player()) {
    real->play(file);
    return;
  }
  // A newer play ends the one before, as with sound.
  if (silence_.isActive()) QMetaObject::invokeMethod(this, &SoundPlayer::finished, Qt::QueuedConnection);
  // The silence lasts the WAV's length in milliseconds, or 1000 ms when that length cannot be
  // read.
  silence_.start(wavLengthMs(file).value_or(1000));
}

void LazySoundPlayer::stop() {
  if (player_) {
    player_->stop();
  } else if (silence_.isActive()) {
    silence_.stop();
    QMetaObject::invokeMethod(this, &SoundPlayer::finished, Qt::QueuedConnection);
  }
}

// Without a real player, the silence timer stands for playing.
bool LazySoundPlayer::isPlaying() const { return player_ ? player_->isPlaying() : silence_.isActive(); }

void LazySoundPlayer::endSilence() { emit finished(); }

LazyMailTransport::LazyMailTransport(ModuleLoader& modules, QObject* parent)
    : MailTransport(parent), modules_(modules) {}

LazyMailTransport::~LazyMailTransport() = default;

void LazyMailTransport::send(const OutgoingMail& mail) {
  if (!tried_) {
    tried_ = true;
    if (auto* module = modules_.module<MailModule>(ModuleLoader::Mail)) {
      transport_ = module->createMailTransport();
      connect(transport_.get(), &MailTransport::finished, this, &MailTransport::finished);
      connect(transport_.get(), &MailTransport::drained, this, &MailTransport::drained);
      connect(transport_.get(), &MailTransport::droppedOldest, this, &MailTransport::droppedOldest);
      connect(transport_.get(), &MailTransport::abandoned, this, &MailTransport::abandoned);
    }
  }
  if (transport_) {
    transport_->send(mail);
    return;
  }
  // Never from inside send(), as with a real transport.
  QMetaObject::invokeMethod(
      this, [this] { emit finished(false, QString(), QStringLiteral("The mail module is not available.")); },
      Qt::QueuedConnection);
}

// Without a transport, the base class's finishPending handles the bound.
void LazyMailTransport::finishPending(std::chrono::milliseconds bound) {
  if (transport_)
    transport_->finishPending(bound);
  else
    MailTransport::finishPending(bound);
}

LazyWebhookSender::LazyWebhookSender(ModuleLoader& modules, QObject* parent)
    : WebhookSender(parent), modules_(modules) {}

LazyWebhookSender::~LazyWebhookSender() = default;

void LazyWebhookSender::send(const WebhookRequest& request) {
  if (!tried_) {
    tried_ = true;
    if (auto* module = modules_.module<NotifyModule>(ModuleLoader::Notify)) {
      sender_ = module->createWebhookSender();
      connect(sender_.get(), &WebhookSender::finished, this, &WebhookSender::finished);
      connect(sender_.get(), &WebhookSender::drained, this, &WebhookSender::drained);
      connect(sender_.get(), &WebhookSender::abandoned, this, &WebhookSender::abandoned);
      connect(sender_.get(), &WebhookSender::droppedOldest, this, &WebhookSender::droppedOldest);
    }
  }
  // Returns the forwarded call's void result, so the failure path below runs only without a
  // sender.
  if (sender_) return sender_->send(request);
  QMetaObject::invokeMethod(
      this,
      [this, what = request.what, where = shownUrl(request.url)] {
        emit finished(what, where, false, QStringLiteral("The notify module is not available."), 0);
      },
      Qt::QueuedConnection);
}

void LazyWebhookSender::finishPending(std::chrono::milliseconds bound) {
  if (sender_)
    sender_->finishPending(bound);
  else
    WebhookSender::finishPending(bound);
}

ChartFactory moduleChartFactory(ModuleLoader& modules) {
  return [&modules](ChartHost& host, UserMessages& messages, const Clock& clock,
                    const QString& chartsDir) -> std::unique_ptr<ChartWindow> {
    auto* module = modules.module<ChartModule>(ModuleLoader::Chart);
    return module ? module->createChart(host, messages, clock, chartsDir) : nullptr;
  };
}

RemoteFactory moduleRemoteFactory(ModuleLoader& modules) {
  return {[&modules](std::function<bool()> admit,
                     std::function<bool()> serving) -> std::unique_ptr<RemoteServer> {
            auto* module = modules.module<RemoteModule>(ModuleLoader::Remote);
            return module ? module->createServer(std::move(admit), std::move(serving)) : nullptr;
          },
          [&modules]() -> std::unique_ptr<RemoteClient> {
            auto* module = modules.module<RemoteModule>(ModuleLoader::Remote);
            return module ? module->createClient() : nullptr;
          },
          [&modules] {
            auto* module = modules.module<RemoteModule>(ModuleLoader::Remote);
            return module ? module->localAddress() : QStringLiteral("127.0.0.1");
          }};
}

LazyPublisher::LazyPublisher(ModuleLoader& modules, const MqttSetup& setup, QString hostName)
    : modules_(modules), setup_(std::make_unique<MqttSetup>(setup)), hostName_(std::move(hostName)) {}

LazyPublisher::~LazyPublisher() = default;

void LazyPublisher::publish(const PublishedReading& reading) {
  // setup_ serves as the once-only flag: it is reset after the first attempt. If the module is
  // missing, publisher_ stays null and every reading is dropped.
  if (setup_) {
    if (auto* module = modules_.module<PublishModule>(ModuleLoader::Publish))
      publisher_ = module->createPublisher(setup_->settings, setup_->credentials, hostName_);
    setup_.reset();
  }
  if (publisher_) publisher_->publish(reading);
}
