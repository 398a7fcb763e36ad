// Copied into an installed tree's bin folder by the install test: finds the
// modules the way the installed program does, loads each and uses it once.
// Prints one line per module and exits 0 when all worked.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "chart/ChartHost.h"
#include "chart/ChartWindow.h"
#include "http/HttpModule.h"
#include "program/LazyModules.h"
#include "program/ModuleLoader.h"
#include "publish/MqttSetup.h"
#include "publish/PublishedReading.h"
#include "shared/Clock.h"
#include "shared/UserMessages.h"
#include "support/SilentWave.h"
#include "remote/RemoteModule.h"

namespace {

struct Host final : ChartHost {
  bool mainFahrenheitInput() const override { return false; }
  QString mainFromText() const override { return QStringLiteral("21"); }
  QString mainToText() const override { return QStringLiteral("69.8"); }
  QString mainDecimalsText() const override { return QStringLiteral("1"); }
  QString thermometerTitle() const override { return QString(); }
};

struct Silent final : UserMessages {
  void show(const QString&, const QString&, Icon) override {}
};

// Runs the event loop until `signal` of `sender` or 20 s.
template <typename Sender, typename Signal>
bool waitFor(Sender* sender, Signal signal) {
  bool seen = false;
  QEventLoop loop;
  QObject::connect(sender, signal, &loop, [&] {
    seen = true;
    loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  return seen;
}

// Whether a shared object whose path contains `part` is mapped.
bool mapped(const char* part) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

bool say(const char* module, bool ok) {
  std::printf("%s %s\n", module, ok ? "works" : "FAILED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool reported = false;
  ModuleLoader modules(ModuleLoader::programDirectory(), [&](const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    reported = true;
  });
  bool ok = true;

  // Qt Network comes with the remote module and not before (the mail module
  // brings it too, so this goes first); a client of its own reaches its server.
  const bool networkBefore = mapped("libQt6Network");
  const RemoteFactory remote = moduleRemoteFactory(modules);
  std::unique_ptr<RemoteServer> server = remote.server([] { return true; }, [] { return true; });
  std::unique_ptr<RemoteClient> client = remote.client();
  bool served = false;
  if (server && client && server->listen(0)) {
    client->connectToServer(QStringLiteral("127.0.0.1"), server->serverPort());
    served = waitFor(server.get(), &RemoteServer::accepted);
  }
  ok &= say(ModuleLoader::Remote, !networkBefore && served && mapped("libQt6Network"));

  Host host;
  Silent messages;
  SystemClock clock;
  QTemporaryDir dir;
  auto chart = moduleChartFactory(modules)(host, messages, clock, dir.path());
  if (chart) {
    chart->load();
    chart->showChart();
  }
  ok &= say(ModuleLoader::Chart, chart && chart->widget()->isVisible());

  const QString wave = writeSilentWave(dir.path());
  LazySoundPlayer player(modules);
  player.play(wave);
  ok &= say(ModuleLoader::Sound,
            waitFor(&player, &SoundPlayer::finished) && modules.loaded(ModuleLoader::Sound));

  // Nothing listens on port 1: the transport must come back with a refusal.
  LazyMailTransport mail(modules);
  bool refused = false;
  QObject::connect(&mail, &MailTransport::finished, [&](bool sent, const QString&, const QString& error) {
    refused = !sent && !error.isEmpty();
  });
  mail.send(OutgoingMail{QStringLiteral("127.0.0.1:1"), QStringLiteral("a@example.com"),
                         QStringLiteral("b@example.com"), QStringLiteral("probe"), QStringLiteral("probe"),
                         false, QString(), QString()});
  ok &= say(ModuleLoader::Mail,
            waitFor(&mail, &MailTransport::finished) && refused && modules.loaded(ModuleLoader::Mail));

  MqttSetup setup;
  setup.settings.host = QStringLiteral("127.0.0.1");
  setup.settings.port = 1;
  {
    LazyPublisher publisher(modules, setup, QStringLiteral("probe"));
    PublishedReading reading;
    reading.celsius = 21.0;
    reading.time = QDateTime::currentDateTime();
    publisher.publish(reading);
  }
  ok &= say(ModuleLoader::Publish, modules.loaded(ModuleLoader::Publish));

  // Nobody listens on port 1 either: the notice is given up at the end.
  LazyWebhookSender webhooks(modules);
  const Notice notice{QStringLiteral("probe"),      NoticeEvent::SensorLost, {}, {},
                      QDateTime::currentDateTime(), QStringLiteral("probe")};
  webhooks.send(webhookRequest(notice, QUrl(QStringLiteral("http://127.0.0.1:1/")), WebhookFormat::Json));
  webhooks.finishPending(std::chrono::milliseconds(0));
  ok &= say(ModuleLoader::Notify,
            waitFor(&webhooks, &WebhookSender::drained) && modules.loaded(ModuleLoader::Notify));
  // The HTTP server comes with its module and not before.
  const bool httpBefore = mapped("libmicrohttpd");
  auto* http = modules.module<HttpModule>(ModuleLoader::Http);
  ok &= say(ModuleLoader::Http, !httpBefore && http &&
                                    http->createServer(std::make_shared<SnapshotBoard>()) != nullptr &&
                                    mapped("libmicrohttpd"));

  if (chart) chart->unload();
  return ok && !reported ? 0 : 1;
}
