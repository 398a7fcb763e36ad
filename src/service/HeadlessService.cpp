#include "service/HeadlessService.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSysInfo>
#include <chrono>
#include <utility>

#include "monitor/ModeStart.h"
#include "publish/MqttSetup.h"
#include "sensor/SensorFactories.h"
#include "sensor/SensorReader.h"
#include "service/Headless.h"
#include "service/Systemd.h"
#include "shared/AppPaths.h"
#include "vovoviz/RemoteClient.h"
#include "vovoviz/RemoteServer.h"

namespace {

void note(const QString& line) { journal::writeLine(stderr, line); }

// How long e-mails still on their way may hold the program's end.
constexpr std::chrono::milliseconds MailFinishBound{20000};

}  // namespace

HeadlessService::HeadlessService(const HeadlessOptions& options, QString configFile,
                                 const ServiceConfig& config, QObject* parent)
    : QObject(parent),
      configFile_(std::move(configFile)),
      mqttOption_(options.mqttOption),
      config_(config),
      modules_(ModuleLoader::programDirectory(), [](const QString& text) { note(text); }),
      mail_(modules_),
      source_(*sourceFactory(config.source)),
      observer_([this](const PublishedReading& r) { onReading(r); }),
      views_([this] { shutDown(); }),
      alarm_(state_, clock_, views_),
      cycle_(state_, clock_, alarm_, views_, source_.factory(), AppPaths::system().programDir),
      link_(state_, clock_, cycle_, views_, moduleRemoteFactory(modules_)) {
  link_.setPort(options.remotePort);
  // Every port choice reads the one source; dashboards are told its kind.
  const QString source = config.source.trimmed();
  const bool simulated = source.startsWith(QLatin1String("simulated"));
  const PortDevices devices{{1, source}, {2, source}, {3, source}};
  cycle_.setPublisher(&observer_, portModels(simulated, source.isEmpty() ? PortDevices{} : devices));

  alarm_.mailer().setTransport(&mail_);
  connect(&alarm_.mailer(), &AlertMailer::notice, this,
          [this](const QString& title, const QString& text) { views_.notify(title, text); });
  connect(&mail_, &MailTransport::finished, this, [](bool ok, const QString& host, const QString& error) {
    note(ok ? QStringLiteral("e-mail sent via %1").arg(host)
            : QStringLiteral("e-mail failed: %1").arg(error));
  });
  connect(&link_.server(), &RemoteServer::accepted, this,
          [](int index) { note(QStringLiteral("remote client %1 connected").arg(index)); });
  connect(&link_.server(), &RemoteServer::dropped, this,
          [](int index) { note(QStringLiteral("remote client %1 dropped").arg(index)); });
  // The remote client does not tell of its connection: a look each second. (The
  // publisher says itself when the broker goes and comes back.)
  connections_.setInterval(1000);
  connect(&connections_, &QTimer::timeout, this, &HeadlessService::watchConnections);

  // A service keeps watching: a failing sensor is read again at its rate,
  // and its failure and its return are said once each.
  cycle_.setReadOnAfterFailure(true);
  lost_.setSingleShot(true);
  connect(&cycle_, &MonitorCycle::readsFailing, this, [this] {
    note(QStringLiteral("can't read"));
    lost_.start(std::chrono::seconds(config_.lostAfter));
  });
  connect(&cycle_, &MonitorCycle::readsAgain, this, [this] {
    note(QStringLiteral("reading again"));
    lost_.stop();
    if (std::exchange(lostSaid_, false)) sensorLost(false);
  });
  connect(&lost_, &QTimer::timeout, this, [this] {
    lostSaid_ = true;
    sensorLost(true);
  });
  startPublisher();

  bool stall = false;
  const int after = qEnvironmentVariableIntValue("OSTRELA_TEST_STALL_AFTER", &stall);
  if (stall) stallAfter_ = after;
}

HeadlessService::~HeadlessService() = default;

void HeadlessService::start() {
  apply(config_);
  connections_.start();
  systemd::ready();
  note(QStringLiteral("monitoring started (%1)").arg(configFile_));
}

ServiceSettings settingsFor(const ServiceConfig& c) {
  ServiceSettings out;
  MonitorSettings& s = out.monitor;
  s.title = c.title;
  s.fahrenheitInput = c.inputFahrenheit;
  s.places = c.decimals;
  s.port = 1;
  s.refreshMs = c.rate == 30 ? 30000 : c.rate == 5 ? 5000 : 1100;
  const bool client = c.remote == ServiceConfig::Remote::Client;
  s.local = !client;
  s.remote = c.remote != ServiceConfig::Remote::Off;
  s.server = c.remote == ServiceConfig::Remote::Server;
  s.client = client;
  s.serverHost = c.remoteHost;
  s.logEnabled = c.log != ServiceConfig::Log::Off;
  s.dailyLogFiles = c.log == ServiceConfig::Log::Daily;

  out.alarm = AlarmSettings::fromTexts(c.alarmEnabled, c.min, c.max, !c.thresholdsFahrenheit,
                                       QString::number(c.delay), c.mailEnabled, 0, QLocale::c());
  out.alarm.hysteresis = c.hysteresis;

  out.mail.server = c.server;
  out.mail.from = c.from;
  out.mail.to = c.to;
  out.mail.loginRequired = !c.userName.isEmpty();
  out.mail.userName = c.userName;
  out.mail.password = c.password;
  return out;
}

void HeadlessService::apply(const ServiceConfig& c) {
  // As the desktop's settings panel: opening it stops monitoring and every
  // connection, and a new start follows the settings.
  cycle_.stop();
  link_.closeAll();
  state_.ClientConnected = false;
  state_.AlertDismissed = false;

  const ServiceSettings settings = settingsFor(c);
  cycle_.setSettings(settings.monitor);
  alarm_.setSettings(settings.alarm);
  alarm_.mailer().setSettings(settings.mail);
  startSettingsMode();
}

void HeadlessService::startSettingsMode() {
  const ModeStart started = startMode(cycle_, link_, false);
  if (started.listenFailed)
    views_.notify(QStringLiteral("Remote Vovovizing"),
                  link_.listenFailureText(QCoreApplication::applicationFilePath()));
}

void HeadlessService::applyChanges(const ServiceConfig& next) {
  const ServiceSettings before = settingsFor(config_);
  const ServiceSettings after = settingsFor(next);
  // Only what changed: a new mail address or limit neither ends an alert in
  // force nor lets a remote client go.
  if (after.mail != before.mail) alarm_.mailer().setSettings(after.mail);
  if (after.alarm != before.alarm) alarm_.setSettings(after.alarm);
  if (after.monitor == before.monitor) return;
  const auto sameRole = [](const MonitorSettings& a, const MonitorSettings& b) {
    return a.local == b.local && a.remote == b.remote && a.server == b.server && a.client == b.client &&
           a.serverHost == b.serverHost;
  };
  if (!sameRole(after.monitor, before.monitor)) {
    // Another role is another start, as closing the settings panel is.
    apply(next);
    return;
  }
  cycle_.setSettings(after.monitor);
  if (after.monitor.logEnabled != before.monitor.logEnabled ||
      after.monitor.dailyLogFiles != before.monitor.dailyLogFiles ||
      after.monitor.title != before.monitor.title)
    cycle_.chooseLogFile();
}

void HeadlessService::stop() {
  if (stopping_) return;
  stopping_ = true;
  systemd::stopping();
  note(QStringLiteral("stopping"));
  // As the close box: during an alert the program ends after the sound block.
  if (state_.AlertActive == 1)
    state_.ExitPending = true;
  else
    shutDown();
}

void HeadlessService::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  link_.closeAll();
  cycle_.stop();
  if (cycle_.sensor().portUsed()) cycle_.sensor().closePort();
  alarm_.stop();
  connections_.stop();
  // An alert or return-to-normal e-mail must not be lost because the program
  // ends: the transport gets a bounded time to deliver what it holds.
  connect(&mail_, &MailTransport::drained, this, &HeadlessService::finished,
          Qt::ConnectionType(Qt::SingleShotConnection | Qt::QueuedConnection));
  mail_.finishPending(MailFinishBound);
}

void HeadlessService::reload() {
  if (stopping_) return;
  // A file gone since the start is no reason to fall back on the defaults.
  const ServiceConfigReading reading = readServiceConfig(configFile_, true);
  if (!reading.problems.isEmpty()) {
    for (const QString& p : reading.problems) note(p);
    note(QStringLiteral("configuration not reloaded; the running one stays"));
    return;
  }
  ServiceConfig next = reading.config;
  if (next.source != config_.source) {
    // The port is closed now and opened on the new source by the next reading.
    source_.set(*sourceFactory(next.source));
    cycle_.sensor().setCommPort(1);
  }
  if (next.mqtt != config_.mqtt) startPublisher();
  applyChanges(next);
  config_ = next;
  note(QStringLiteral("configuration reloaded"));
}

void HeadlessService::sensorLost(bool lost) {
  const QString text = lost ? QStringLiteral("sensor lost: no good reading for %1 s").arg(config_.lostAfter)
                            : QStringLiteral("sensor back: good readings again");
  note(text);
  cycle_.setFailureStatus(lost ? QStringLiteral("sensor lost") : QStringLiteral("can't read"));
  if (!config_.mailEnabled) return;
  alarm_.mailer().send(config_.title,
                       QStringLiteral("This is an auto-generated notification from Ostrela.\r\n\r\n") +
                           (lost ? QStringLiteral("The thermometer has given no good reading for %1 seconds.")
                                       .arg(config_.lostAfter)
                                 : QStringLiteral("The thermometer gives good readings again.")));
}

void HeadlessService::startPublisher() {
  observer_.setNext(nullptr);
  mqtt_.reset();  // says "offline" to the old broker
  QStringList notes;
  if (const auto setup = mqttSetup(configFile_, mqttOption_, &notes))
    mqtt_ = std::make_unique<LazyPublisher>(modules_, *setup, QSysInfo::machineHostName());
  for (const QString& n : notes) note(QStringLiteral("MQTT: ") + n);
  observer_.setNext(mqtt_.get());
}

void HeadlessService::onReading(const PublishedReading& reading) {
  journal::writeLine(stdout, journal::readingLine(reading));
  systemd::watchdog();
  if (stallAfter_ >= 0 && ++readings_ >= stallAfter_) cycle_.stop();
}

void HeadlessService::watchConnections() {
  const bool server = link_.client().state() == QAbstractSocket::ConnectedState;
  if (server != serverConnected_) {
    serverConnected_ = server;
    note(server ? QStringLiteral("connected to server %1").arg(config_.remoteHost)
                : QStringLiteral("server connection closed"));
  }
}
