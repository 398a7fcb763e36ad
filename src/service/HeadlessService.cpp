/*
 * Runs one SensorWatch per configured sensor under the event loop and connects each one's signals
 * to the HTTP face, the systemd watchdog and the shutdown bookkeeping. The constructor sends the
 * results of the shared mail and webhook senders to journal lines and HTTP notice counts, reads
 * the MQTT setup, and prepares a watchdog timer when systemd gives a period. start() must follow
 * construction: it configures HTTP, adds and starts every sensor, then reports ready. stop() asks
 * every sensor to end, and sensorDown() deletes each watch as it goes down; once none remain, mail
 * and webhooks drain before finished() is emitted. reload() compares a fresh configuration with
 * the running sensors.
 */
#include "service/HeadlessService.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <algorithm>
#include <chrono>
#include <utility>

#include "publish/MqttMessages.h"
#include "publish/MqttSetup.h"
#include "service/Headless.h"
#include "service/Journal.h"
#include "service/Systemd.h"

namespace {

// Service lines carry no sensor prefix, unlike SensorWatch::note, which writes to the same stream.
void note(const QString& line) { journal::writeLine(stderr, line); }

// The sensors as the HTTP face names and describes them.
QList<HttpSensor> httpSensorsOf(const QList<SensorConfig>& sensors) {
  QList<HttpSensor> out;
  for (const SensorConfig& c : sensors) {
    const ServiceSettings settings = settingsFor(c);
    HttpSensor s;
    s.key = c.name;
    s.title = c.title.trimmed();
    s.name = c.label();
    // A remote client with no source of its own is shown by its host: remote host "lab" gives
    // "remote:lab". A source that is set always wins.
    s.source = c.source.isEmpty() && c.remote == SensorConfig::Remote::Client
                   ? QStringLiteral("remote:") + c.remoteHost
                   : c.source;
    s.fahrenheitShown = c.inputFahrenheit;
    s.decimals = c.decimals;
    s.refreshMs = settings.monitor.refreshMs;
    s.alarmArmed = settings.alarm.armed;
    s.limits = settings.alarm.limits;
    s.limitsCelsius = settings.alarm.celsius;
    out.append(s);
  }
  return out;
}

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
      webhooks_(modules_),
      shared_{modules_, mail_, webhooks_, options.remotePort},
      http_(modules_, [](const QString& text) { note(text); }) {
  // The HTTP face counts both outcomes before the journal line. Refused recipients are listed only
  // when there are some.
  connect(&mail_, &MailTransport::finished, this,
          [this](bool ok, const QString& host, const QString& error, const QStringList& refused) {
            http_.mailNotice(ok);
            if (!ok) return note(QStringLiteral("e-mail failed: %1").arg(error));
            note(refused.isEmpty() ? QStringLiteral("e-mail sent via %1").arg(host)
                                   : QStringLiteral("e-mail sent via %1; refused: %2")
                                         .arg(host, refused.join(QStringLiteral(", "))));
          });
  connect(&mail_, &MailTransport::abandoned, this, [](const QString& subject) {
    note(QStringLiteral("e-mail abandoned at shutdown: %1").arg(subject));
  });
  connect(&webhooks_, &WebhookSender::finished, this,
          [this](const QString& what, const QString& where, bool ok, const QString& error, int attempts) {
            http_.webhookNotice(ok);
            if (ok) return note(QStringLiteral("webhook %1 sent to %2").arg(what, where));
            note(QStringLiteral("webhook %1 to %2 failed after %3 attempt(s): %4")
                     .arg(what, where, QString::number(attempts), error));
          });
  connect(&webhooks_, &WebhookSender::abandoned, this, [](const QString& what, const QString& where) {
    note(QStringLiteral("webhook %1 to %2 abandoned at shutdown").arg(what, where));
  });
  connect(&webhooks_, &WebhookSender::droppedOldest, this, [](const QString& what, const QString& where) {
    note(QStringLiteral("webhook %1 to %2 dropped: too many waiting").arg(what, where));
  });
  readMqttSetup();
  // Without a period from systemd the timer's interval stays 0, so start() never starts it and
  // ticked() feeds the watchdog instead.
  if (const auto period = systemd::watchdogPeriod()) {
    // Twice in the manager's period, whatever the rate, while every cycle is alive.
    watchdog_.setInterval(*period / 2);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
      // all_of is true for an empty sensors_, so with no sensors the watchdog is still fed.
      if (std::all_of(sensors_.begin(), sensors_.end(), [](const auto& s) { return s.second->alive(); }))
        systemd::watchdog();
    });
  }
}

HeadlessService::~HeadlessService() {
  // Each watch's publisher is handed to retired_ rather than destroyed along with its watch.
  for (auto& [name, watch] : sensors_) retired_.retire(watch->setPublisher(nullptr));
  sensors_.clear();
}

void HeadlessService::start() {
  // The HTTP face learns the sensors before any watch is added, so it knows them before their
  // first readings.
  http_.configure(config_.http, httpSensorsOf(config_.watched()));
  for (const SensorConfig& sensor : config_.watched()) add(sensor).start();
  // Readiness is reported only after every configured sensor has been started.
  systemd::ready();
  if (watchdog_.interval() > 0) watchdog_.start();
  note(QStringLiteral("monitoring started (%1)").arg(configFile_));
}

// Creates the watch, wires its signals, gives it a publisher and stores it under its name. Callers
// remove a running watch of that name first.
SensorWatch& HeadlessService::add(const SensorConfig& sensor) {
  auto watch = std::make_unique<SensorWatch>(shared_, sensor);
  SensorWatch* w = watch.get();
  connect(w, &SensorWatch::ticked, this, [this, w] { ticked(w); });
  connect(w, &SensorWatch::readingShown, this,
          [this, name = sensor.name](const PublishedReading& r) { http_.take(name, r); });
  // The connection is queued, so sensorDown(), which erases and deletes the watch, runs only after
  // shutDown() has returned from its emit.
  connect(
      w, &SensorWatch::down, this, [this, w] { sensorDown(w); }, Qt::QueuedConnection);
  // The watch is new, so the publisher handed back is null. publisherFor() gives null when there
  // is no MQTT setup.
  retired_.retire(w->setPublisher(publisherFor(sensor)));
  sensors_[sensor.name] = std::move(watch);
  ticked_.clear();  // a new sensor has its first reading to complete
  return *w;
}

void HeadlessService::remove(const QString& name) {
  const auto found = sensors_.find(name);
  if (found == sensors_.end()) return;
  // The watch leaves sensors_ and ticked_ first and is disconnected from this object, so its
  // down() never reaches sensorDown(). Deletion is left to the event loop.
  std::unique_ptr<SensorWatch> watch = std::move(found->second);
  sensors_.erase(found);
  ticked_.remove(watch.get());
  watch->disconnect(this);
  watch->shutDown();
  retired_.retire(watch->setPublisher(nullptr));
  watch.release()->deleteLater();
}

void HeadlessService::readMqttSetup() {
  QStringList notes;
  const std::optional<MqttSetup> setup = mqttSetup(configFile_, mqttOption_, &notes);
  // mqtt_ stays null when the file and --mqtt give no setup. Every later publisherFor() call then
  // gives no publisher.
  mqtt_ = setup ? std::make_unique<MqttSetup>(*setup) : nullptr;
  for (const QString& n : notes) note(QStringLiteral("MQTT: ") + n);
}

std::unique_ptr<Publisher> HeadlessService::publisherFor(const SensorConfig& sensor) {
  if (!mqtt_) return nullptr;
  // Each sensor gets its own copy of the setup. An unnamed sensor keeps the client id exactly as
  // configured.
  MqttSetup setup = *mqtt_;
  if (!sensor.name.isEmpty()) {
    // A broker takes one connection per client id: each sensor has its own.
    const QString base = setup.settings.clientId.isEmpty() ? QStringLiteral("ostrela-%1-%2")
                                                                 .arg(topicSafe(QSysInfo::machineHostName()))
                                                                 .arg(QCoreApplication::applicationPid())
                                                           : setup.settings.clientId;
    // For example, client id "box" and sensor "cellar" give "box-cellar". Without a configured id,
    // the base is built from the host name and the process id.
    setup.settings.clientId = base + u'-' + topicSafe(sensor.name);
  }
  return std::make_unique<LazyPublisher>(modules_, setup, QSysInfo::machineHostName());
}

// Used only when the watchdog timer is not running. The set ignores repeated ticks: with sensors
// a, b and c, the ticks a, b, a leave 2 < 3 entries, and only c's tick feeds the watchdog and
// starts a new round.
void HeadlessService::ticked(SensorWatch* sensor) {
  if (watchdog_.isActive()) return;  // fed by its own period
  ticked_.insert(sensor);
  if (ticked_.size() < qsizetype(sensors_.size())) return;
  systemd::watchdog();
  ticked_.clear();
}

void HeadlessService::stop() {
  // A third call and any later call do nothing.
  if (stopping_) {
    // Asked again: whoever asks wants the end now, not after the e-mails'
    // bound or an alert's sound block.
    if (hurry_) return;
    hurry_ = true;
    // All sensors are already down. Cutting the drain bound to zero makes the senders give up what
    // they still hold, which they report as abandoned.
    if (mailWait_) {
      mail_.finishPending(std::chrono::milliseconds(0));
      webhooks_.finishPending(std::chrono::milliseconds(0));
      return;
    }
    std::vector<SensorWatch*> all;
    for (const auto& [name, watch] : sensors_) all.push_back(watch.get());
    // Ends each sensor now, skipping the sound block its stop() would wait for.
    for (SensorWatch* w : all) w->shutDown();
    return;
  }
  stopping_ = true;
  // First call: systemd is told, then each sensor gets the close-box treatment.
  systemd::stopping();
  note(QStringLiteral("stopping"));
  // With no sensors there will be no down() to wait for, so the draining starts at once.
  if (sensors_.empty()) return sensorDown(nullptr);
  // Copied: a sensor may go down at once.
  std::vector<SensorWatch*> all;
  for (const auto& [name, watch] : sensors_) all.push_back(watch.get());
  for (SensorWatch* w : all) w->stop();
}

void HeadlessService::sensorDown(SensorWatch* sensor) {
  // Does nothing unless stop() has been called.
  if (!stopping_) return;
  if (sensor) {
    for (auto it = sensors_.begin(); it != sensors_.end(); ++it)
      if (it->second.get() == sensor) {
        // Its goodbye to the broker goes while e-mails are finished.
        retired_.retire(it->second->setPublisher(nullptr));
        it->second.release()->deleteLater();
        sensors_.erase(it);
        break;
      }
  }
  // Only the last sensor down goes on to the draining.
  if (!sensors_.empty()) return;
  // An alert or return-to-normal e-mail must not be lost because the program
  // ends: the transport gets a bounded time to deliver what it holds.
  draining_ = 2;
  const auto drained = [this] {
    if (--draining_ == 0) emit finished();
  };
  // The connections are made before finishPending(). They are queued, so a drained signal sent
  // from inside finishPending() still arrives after both handlers are in place.
  connect(&mail_, &MailTransport::drained, this, drained,
          Qt::ConnectionType(Qt::SingleShotConnection | Qt::QueuedConnection));
  connect(&webhooks_, &WebhookSender::drained, this, drained,
          Qt::ConnectionType(Qt::SingleShotConnection | Qt::QueuedConnection));
  mailWait_ = true;
  // After a second stop() the senders get no time at all.
  const auto bound = hurry_ ? std::chrono::milliseconds(0) : MailFinishBound;
  mail_.finishPending(bound);
  webhooks_.finishPending(bound);
}

void HeadlessService::reload() {
  // Reading with true makes a missing file a problem, so the running configuration stays.
  if (stopping_) return;
  // A file gone since the start is no reason to fall back on the defaults.
  const ServiceConfigReading reading = readServiceConfig(configFile_, true);
  if (!reading.problems.isEmpty()) {
    for (const QString& p : reading.problems) note(p);
    note(QStringLiteral("configuration not reloaded; the running one stays"));
    return;
  }
  const ServiceConfig next = reading.config;
  // With new MQTT settings the setup is read again, and every surviving sensor later gets a new
  // publisher.
  const bool newMqtt = next.mqtt != config_.mqtt;
  if (newMqtt) readMqttSetup();
  const QList<SensorConfig> nextSensors = next.watched();
  QSet<QString> wanted;
  for (const SensorConfig& sensor : nextSensors) {
    const auto running = sensors_.find(sensor.name);
    // A sensor that starts or stops speaking to remote peers starts anew: only
    // such a sensor holds the network's ends.
    const auto remote = [](const SensorConfig& c) { return c.remote != SensorConfig::Remote::Off; };
    // A new sensor, or a running one whose remote on/off state is the same, is kept. For example,
    // a running sensor with remote Off that now says Server is removed here and added fresh below.
    if (running == sensors_.end() || remote(running->second->config()) == remote(sensor))
      wanted.insert(sensor.name);
  }
  QStringList gone;
  for (const auto& [name, watch] : sensors_)
    if (!wanted.contains(name)) gone.append(name);
  for (const QString& name : gone) {
    const bool stays = std::any_of(nextSensors.begin(), nextSensors.end(),
                                   [&](const SensorConfig& s) { return s.name == name; });
    // Sensors dropped from the file are told so before remove() erases them. Sensors that are only
    // restarting get no such line.
    if (!stays) sensors_.at(name)->note(QStringLiteral("no longer watched"));
    remove(name);
  }
  // Missing sensors are added and started. The others take only what changed. config_ is replaced
  // only after this, so HTTP is configured with what now runs.
  for (const SensorConfig& sensor : nextSensors) {
    const auto found = sensors_.find(sensor.name);
    if (found == sensors_.end()) {
      add(sensor).start();
      continue;
    }
    SensorWatch& watch = *found->second;
    if (newMqtt) retired_.retire(watch.setPublisher(publisherFor(sensor)));
    watch.change(sensor);
  }
  config_ = next;
  http_.configure(config_.http, httpSensorsOf(config_.watched()));
  note(QStringLiteral("configuration reloaded"));
}
