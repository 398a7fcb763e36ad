/*
 * Runs one configured sensor through the monitoring core. settingsFor() turns a SensorConfig into
 * monitor, alarm and mail settings, and each SensorWatch owns a SensorMonitor whose cycle, alarm
 * and remote link it drives. Readings come through observer_ into onReading(), which journals them
 * to standard output and emits readingShown() and ticked(); observer_ then passes them on to the
 * publisher set by setPublisher(). start() must run before readings come; change() applies a
 * reload with the smallest restart it can, and stop() or shutDown() end the watch, with down()
 * emitted once. Read failures, the loss timer and alert changes become journal lines, webhooks
 * and, optionally, e-mail.
 */
#include "service/SensorWatch.h"

#include <QCoreApplication>
#include <QLocale>
#include <utility>

#include "monitor/ModeStart.h"
#include "notify/WebhookSender.h"
#include "program/LazyModules.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteServer.h"
#include "sensor/SensorFactories.h"
#include "sensor/SensorReader.h"
#include "service/Systemd.h"
#include "shared/AppPaths.h"
#include "shared/TemperatureUnits.h"

ServiceSettings settingsFor(const SensorConfig& c) {
  ServiceSettings out;
  MonitorSettings& s = out.monitor;
  s.title = c.title;
  s.fahrenheitInput = c.inputFahrenheit;
  s.places = c.decimals;
  s.port = 1;
  // The rate picks the refresh period: 30 gives 30000 ms, 5 gives 5000 ms, and any other value
  // gives 1100 ms.
  s.refreshMs = c.rate == 30 ? 30000 : c.rate == 5 ? 5000 : 1100;
  const bool client = c.remote == SensorConfig::Remote::Client;
  // Only a client reads from elsewhere; every other role reads its own source. The port is always
  // 1.
  s.local = !client;
  s.remote = c.remote != SensorConfig::Remote::Off;
  s.server = c.remote == SensorConfig::Remote::Server;
  s.client = client;
  s.serverHost = c.remoteHost;
  s.logEnabled = c.log != SensorConfig::Log::Off;
  s.dailyLogFiles = c.log == SensorConfig::Log::Daily;
  // Several sensors write a file each on the same day.
  s.titledDailyFiles = !c.name.isEmpty();

  // The alarm goes through the same text parser, with the delay turned into text and the C locale
  // fixed for parsing. Celsius thresholds are the opposite of thresholdsFahrenheit.
  out.alarm = AlarmSettings::fromTexts(c.alarmEnabled, c.min, c.max, !c.thresholdsFahrenheit,
                                       QString::number(c.delay), c.mailEnabled, 0, QLocale::c());
  out.alarm.hysteresis = c.hysteresis;

  out.mail.server = c.server;
  out.mail.from = c.from;
  out.mail.to = c.to;
  // A login is required exactly when a user name is given.
  out.mail.loginRequired = !c.userName.isEmpty();
  out.mail.userName = c.userName;
  out.mail.password = c.password;
  return out;
}

namespace {

// The sensor's one source; dashboards are told its kind.
QStringList modelsOf(const QString& text) { return {sourceModelOf(text)}; }

}  // namespace

// An unnamed sensor gets no prefix. A remote factory is given only when remote is not Off, so the
// others never load it.
SensorWatch::SensorWatch(SensorWatchShared shared, const SensorConfig& config, QObject* parent)
    : QObject(parent),
      shared_(shared),
      config_(config),
      prefix_(config.name.isEmpty() ? QString() : config.name + QStringLiteral(": ")),
      observer_([this](const PublishedReading& r) { onReading(r); }),
      // Qt Network only for a sensor that serves or is a client.
      monitor_(state_, clock_,
               SensorMonitor::Setup{*sourceFactory(config.source), AppPaths::system().programDir,
                                    std::chrono::milliseconds(1000),
                                    config.remote != SensorConfig::Remote::Off
                                        ? moduleRemoteFactory(shared.modules)
                                        : RemoteFactory{}}),
      alarm_(monitor_.alarm()),
      cycle_(monitor_.cycle()),
      link_(monitor_.link()) {
  // A remote_port of 0 or less falls back on the service-wide port.
  link_.setPort(config.remotePort > 0 ? quint16(config.remotePort) : shared.remotePort);
  // The cycle publishes into observer_, which calls onReading() and then forwards each reading to
  // whatever publisher setPublisher() has installed.
  cycle_.setPublisher(&observer_, modelsOf(config.source));
  alarm_.mailer().setTransport(&shared_.mail);
  connect(&alarm_, &AlarmRules::alertTextChanged, this, [this](const QString& text) { alertText_ = text; });
  connect(&alarm_, &AlarmRules::alertRaised, this, [this] { alerted(true); });
  connect(&alarm_, &AlarmRules::alertEnded, this, [this] { alerted(false); });
  // An alert that had to finish its sound block ends the sensor through this.
  connect(&alarm_, &AlarmRules::exitDue, this, &SensorWatch::shutDown);
  // Notices are lines on standard error.
  const auto tell = [this](const QString& title, const QString& text) {
    note(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
  };
  connect(&alarm_.mailer(), &AlertMailer::notice, this, tell);
  connect(&monitor_, &SensorMonitor::notice, this, tell);
  connect(&link_.server(), &RemoteServer::accepted, this,
          [this](int index) { note(QStringLiteral("remote client %1 connected").arg(index)); });
  connect(&link_.server(), &RemoteServer::dropped, this,
          [this](int index) { note(QStringLiteral("remote client %1 dropped").arg(index)); });
  // The remote client does not tell of its connection: a look each second. (The
  // publisher says itself when the broker goes and comes back.)
  connections_.setInterval(1000);
  connect(&connections_, &QTimer::timeout, this, &SensorWatch::watchConnections);

  // A service keeps watching: a failing sensor is read again at its rate,
  // and its failure and its return are said once each.
  cycle_.setReadOnAfterFailure(true);
  lost_.setSingleShot(true);
  // Example with lostAfter 60: a failure at 0 s and a good reading at 30 s give "can't read" and
  // "reading again" only. A good reading at 90 s gives "sensor lost" at 60 s and "sensor back" at
  // 90 s.
  connect(&cycle_, &MonitorCycle::readsFailing, this, [this](const QString& why) {
    note(QStringLiteral("can't read (%1)").arg(why));
    lost_.start(std::chrono::seconds(config_.lostAfter));
  });
  connect(&cycle_, &MonitorCycle::readsAgain, this, [this] {
    note(QStringLiteral("reading again"));
    lost_.stop();
    // The return is announced only when the loss was.
    if (std::exchange(lostSaid_, false)) sensorLost(false);
  });
  connect(&lost_, &QTimer::timeout, this, [this] {
    lostSaid_ = true;
    sensorLost(true);
  });

  bool stall = false;
  // stallAfter_ is set only when the variable holds a valid integer. Otherwise it stays -1 and
  // onReading() never stops the cycle.
  const int after = qEnvironmentVariableIntValue("OSTRELA_TEST_STALL_AFTER", &stall);
  if (stall) stallAfter_ = after;
}

SensorWatch::~SensorWatch() = default;

void SensorWatch::note(const QString& text) const { journal::writeLine(stderr, prefix_ + text); }

void SensorWatch::start() { apply(); }

void SensorWatch::apply() {
  // Resetting lastTick_ keeps the restart's time from counting against alive().
  lastTick_ = std::chrono::steady_clock::now();
  // As the desktop's settings panel: opening it stops monitoring and every
  // connection, and a new start follows the settings.
  cycle_.stop();
  link_.closeAll();
  state_.ClientConnected = false;
  alarm_.clearDismissal();

  const ServiceSettings settings = settingsFor(config_);
  cycle_.setSettings(settings.monitor);
  alarm_.setSettings(settings.alarm);
  alarm_.mailer().setSettings(settings.mail);
  // Only a client has a connection to watch: no wake-ups for the others.
  if (config_.remote == SensorConfig::Remote::Client)
    connections_.start();
  else
    connections_.stop();
  // A listen failure is journaled, not fatal: the rest of monitoring goes on.
  const ModeStart started = startMode(cycle_, link_, false);
  if (started.listenFailed)
    note(QStringLiteral("Remote Vovovizing: ") +
         link_.listenFailureText(QCoreApplication::applicationFilePath()));
}

void SensorWatch::change(const SensorConfig& next) {
  const SensorConfig previous = std::exchange(config_, next);
  // When the source is unchanged, nothing is reopened.
  if (next.source != previous.source) {
    // The old source is closed now and the new one opened by the next reading.
    cycle_.sensor().setSources(*sourceFactory(next.source));
    cycle_.setPublisher(&observer_, modelsOf(next.source));
  }
  const quint16 port = next.remotePort > 0 ? quint16(next.remotePort) : shared_.remotePort;
  const bool portChanged = port != link_.port();
  link_.setPort(port);

  const ServiceSettings before = settingsFor(previous);
  const ServiceSettings after = settingsFor(next);
  // Only what changed: a new mail address or limit neither ends an alert in
  // force nor lets a remote client go.
  if (after.mail != before.mail) alarm_.mailer().setSettings(after.mail);
  if (after.alarm != before.alarm) alarm_.setSettings(after.alarm);
  // With unchanged monitor settings and port, the mail and alarm updates above are all there is.
  if (after.monitor == before.monitor && !portChanged) return;
  const auto sameRole = [](const MonitorSettings& a, const MonitorSettings& b) {
    return a.local == b.local && a.remote == b.remote && a.server == b.server && a.client == b.client &&
           a.serverHost == b.serverHost;
  };
  // A new role or host, or a new port while remote, restarts everything through apply(). A port
  // change with remote Off only falls through to setSettings().
  if (!sameRole(after.monitor, before.monitor) || (portChanged && after.monitor.remote)) {
    // Another role is another start, as closing the settings panel is.
    apply();
    return;
  }
  cycle_.setSettings(after.monitor);
  // A new log file is chosen only when logging, daily files or the title changed.
  if (after.monitor.logEnabled != before.monitor.logEnabled ||
      after.monitor.dailyLogFiles != before.monitor.dailyLogFiles ||
      after.monitor.title != before.monitor.title)
    cycle_.chooseLogFile();
}

std::unique_ptr<Publisher> SensorWatch::setPublisher(std::unique_ptr<Publisher> publisher) {
  // observer_ forwards nothing while the publisher is swapped. The old publisher goes back to the
  // caller, which retires it.
  observer_.setNext(nullptr);
  std::unique_ptr<Publisher> old = std::exchange(publisher_, std::move(publisher));
  observer_.setNext(publisher_.get());
  return old;
}

void SensorWatch::stop() {
  // Only the first call acts. When exitNowOrAfterAlert() returns false, shutDown() comes later
  // through exitDue.
  if (stopping_) return;
  stopping_ = true;
  // As the close box: during an alert the program ends after the sound block.
  if (alarm_.exitNowOrAfterAlert()) shutDown();
}

void SensorWatch::shutDown() {
  // Runs once, whether it comes from stop(), exitDue, a reload or a second stop of the service.
  if (down_) return;
  down_ = true;
  link_.closeAll();
  cycle_.stop();
  // The port is closed only when the sensor had it open.
  if (cycle_.sensor().portUsed()) cycle_.sensor().closePort();
  alarm_.stop();
  connections_.stop();
  lost_.stop();
  emit down();
}

void SensorWatch::alerted(bool raised) {
  // A repeated raise or clear is ignored. The text comes from the last alertTextChanged.
  if (std::exchange(alertShown_, raised) == raised) return;
  const QString text =
      raised ? QStringLiteral("alarm raised: ") + alertText_ : QStringLiteral("alarm cleared");
  note(text);
  tellWebhooks(raised ? NoticeEvent::AlarmRaised : NoticeEvent::AlarmCleared, text);
}

void SensorWatch::sensorLost(bool lost) {
  const QString text = lost ? QStringLiteral("sensor lost: no good reading for %1 s").arg(config_.lostAfter)
                            : QStringLiteral("sensor back: good readings again");
  note(text);
  tellWebhooks(lost ? NoticeEvent::SensorLost : NoticeEvent::SensorBack, text);
  // While the sensor is lost, failed reads show "sensor lost". Its return sets the status back to
  // "can't read".
  cycle_.setFailureStatus(lost ? QStringLiteral("sensor lost") : QStringLiteral("can't read"));
  // The e-mail goes only when mail is enabled, with the sensor's title as the subject.
  if (!config_.mailEnabled) return;
  alarm_.mailer().send(config_.title,
                       QStringLiteral("This is an auto-generated notification from Ostrela.\r\n\r\n") +
                           (lost ? QStringLiteral("The thermometer has given no good reading for %1 seconds.")
                                       .arg(config_.lostAfter)
                                 : QStringLiteral("The thermometer gives good readings again.")));
}

bool SensorWatch::alive() const {
  using namespace std::chrono;
  const milliseconds period(cycle_.settings().refreshMs);
  // A watch that is stopping or down counts as alive. Otherwise the last tick must lie within two
  // periods plus 5 s: a refresh of 5000 ms allows 15 s.
  return down_ || stopping_ || steady_clock::now() - lastTick_ <= 2 * period + seconds(5);
}

void SensorWatch::tellWebhooks(NoticeEvent event, const QString& text) {
  // Sensors without URLs send nothing. The time is captured now, while building the notice waits
  // in the queue.
  if (config_.notify.urls.isEmpty()) return;
  // The alarm is decided before the reading is handed on: the notice waits for it.
  QMetaObject::invokeMethod(
      this,
      [this, event, text, time = QDateTime::currentDateTime()] {
        Notice notice{config_.label(), event, {}, {}, time, text};
        if (lastReading_ && (event == NoticeEvent::AlarmRaised || event == NoticeEvent::AlarmCleared))
          notice.celsius = lastReading_->celsius;
        if (event == NoticeEvent::AlarmRaised) {
          const AlarmSettings& alarm = alarm_.settings();
          // The reading is taken in the unit the thresholds use. For example, Fahrenheit
          // thresholds with a maximum of 80 and a reading of 82 °F give Above, so the limit 80
          // becomes 26.67 °C.
          const auto shown = alarm.celsius  ? lastReading_ ? lastReading_->celsius : std::nullopt
                             : lastReading_ ? lastReading_->fahrenheit
                                            : std::nullopt;
          std::optional<double> limit;
          if (shown) {
            const Thresholds::Side side = alarm.limits.side(*shown);
            limit = side == Thresholds::Side::Below   ? alarm.limits.minimum
                    : side == Thresholds::Side::Above ? alarm.limits.maximum
                                                      : std::nullopt;
          }
          if (limit && !alarm.celsius) *limit = units::fahrenheitToCelsius(*limit);
          // The limit is stored so that the later clear notice carries the same limit. A reading
          // between the limits gives none.
          alertLimitCelsius_ = limit;
        }
        if (event == NoticeEvent::AlarmRaised || event == NoticeEvent::AlarmCleared)
          notice.limitCelsius = alertLimitCelsius_;
        for (const QUrl& url : config_.notify.urls)
          shared_.webhooks.send(webhookRequest(notice, url, config_.notify.format));
      },
      Qt::QueuedConnection);
}

void SensorWatch::onReading(const PublishedReading& reading) {
  // Every reading, good or failed, refreshes lastTick_, which alive() checks.
  lastTick_ = std::chrono::steady_clock::now();
  lastReading_ = reading;
  journal::writeLine(stdout, prefix_ + journal::readingLine(reading));
  emit readingShown(reading);
  emit ticked();
  // A test stall: after stallAfter_ readings the cycle stops, and alive() soon turns false.
  if (stallAfter_ >= 0 && ++readings_ >= stallAfter_) cycle_.stop();
}

void SensorWatch::watchConnections() {
  const bool server = link_.client().state() == QAbstractSocket::ConnectedState;
  // Only changes are journaled. serverConnected_ starts false, so nothing is said until the first
  // connection.
  if (server != serverConnected_) {
    serverConnected_ = server;
    note(server ? QStringLiteral("connected to server %1").arg(config_.remoteHost)
                : QStringLiteral("server connection closed"));
  }
}
