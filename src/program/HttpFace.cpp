/*
 * Keeps what the HTTP server shows and hands it over as immutable snapshots through board_, which
 * the server shares. configure rebuilds the sensor table in the configured order and keeps each
 * sensor's history and previous status by name. It publishes at once, then starts a server only
 * when none is running or the settings changed. take records readings by key, the notice counters
 * count deliveries, and publish() builds each new snapshot from the current table.
 */
#include "program/HttpFace.h"

#include <QDateTime>

#include "program/CommandLine.h"
#include "program/ModuleLoader.h"

HttpFace::HttpFace(ModuleLoader& modules, Report report) : modules_(modules), report_(std::move(report)) {}

HttpFace::~HttpFace() = default;

void HttpFace::configure(const HttpSettings& settings, const QList<HttpSensor>& sensors) {
  // When disabled, the server, every sensor and all history are dropped.
  if (!settings.enabled) {
    server_.reset();
    sensors_.clear();
    order_.clear();
    settings_ = settings;
    return;
  }
  std::map<QString, Sensor> next;
  order_.clear();
  for (const HttpSensor& c : sensors) {
    const QString& name = c.name;
    Sensor s;
    s.config = c;
    const auto found = sensors_.find(name);
    if (found != sensors_.end()) s.history = found->second.history;
    // The status is rebuilt from the new configuration, starting from the old status so its counts
    // and last reading carry over.
    s.status = statusOf(s, nullptr, found != sensors_.end() ? found->second.status.get() : nullptr);
    next.emplace(name, std::move(s));
    order_.append(name);
  }
  sensors_ = std::move(next);
  publish();
  // With unchanged settings and a running server, only the snapshot changes.
  if (server_ && settings == settings_) return;
  server_.reset();
  settings_ = settings;
  auto* module = modules_.module<HttpModule>(ModuleLoader::Http);
  if (!module) return;
  std::unique_ptr<HttpServer> server = module->createServer(board_);
  const QStringList problems = server->listen(settings);
  for (const QString& p : problems) report_(QStringLiteral("HTTP: ") + p);
  // When there are as many problems as addresses, the server is discarded and serving() stays
  // false. Because settings_ is already updated, a later configure with the same settings tries
  // again.
  if (problems.size() == settings.addresses().size()) return;
  server_ = std::move(server);
  for (const ListenAddress& a : settings.addresses())
    report_(QStringLiteral("HTTP: serving on %1").arg(a.text()));
}

std::shared_ptr<const SensorStatus> HttpFace::statusOf(const Sensor& sensor, const PublishedReading* r,
                                                       const SensorStatus* before) {
  auto s = std::make_shared<SensorStatus>(before ? *before : SensorStatus());
  const HttpSensor& c = sensor.config;
  s->name = c.name;
  s->title = c.title.isEmpty() ? c.name : c.title;
  s->source = c.source;
  s->fahrenheitShown = c.fahrenheitShown;
  s->decimals = c.decimals;
  s->refreshMs = c.refreshMs;
  s->alarmEnabled = c.alarmArmed;
  s->setLimits(c.limits.minimum, c.limits.maximum, c.limitsCelsius);
  if (r) {
    const qint64 when = r->time.isValid() ? r->time.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    s->lastTryMsecs = when;
    s->up = r->celsius.has_value();
    s->status = r->status;
    s->alarmActive = r->alarm;
    if (r->celsius) {
      s->celsius = r->celsius;
      s->fahrenheit = r->fahrenheit;
      s->readCelsius = r->readCelsius;
      s->readMsecs = when;
    } else {
      ++s->readFailures;
    }
  }
  // Keeps only the hour before the reading's time, or before now when there is no reading.
  s->history = sensor.history.lastHour(r ? s->lastTryMsecs : QDateTime::currentMSecsSinceEpoch());
  return s;
}

void HttpFace::take(const QString& key, const PublishedReading& reading) {
  if (!settings_.enabled) return;
  for (auto& [name, sensor] : sensors_) {
    // Only the first sensor with a matching key takes the reading, and readings under unknown keys
    // are ignored.
    if (sensor.config.key != key) continue;
    const qint64 when =
        reading.time.isValid() ? reading.time.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    sensor.history.add({when, reading.readCelsius});
    sensor.status = statusOf(sensor, &reading, sensor.status.get());
    publish();
    return;
  }
}

void HttpFace::mailNotice(bool delivered) {
  ++(delivered ? notices_.mailSent : notices_.mailFailed);
  if (settings_.enabled) publish();
}

void HttpFace::webhookNotice(bool delivered) {
  ++(delivered ? notices_.webhookSent : notices_.webhookFailed);
  if (settings_.enabled) publish();
}

QList<HttpSensor> HttpFace::sensors() const {
  QList<HttpSensor> out;
  for (const QString& name : order_) out.append(sensors_.at(name).config);
  return out;
}

void HttpFace::publish() {
  auto snapshot = std::make_shared<StatusSnapshot>();
  snapshot->version = programVersion();
  snapshot->takenMsecs = QDateTime::currentMSecsSinceEpoch();
  snapshot->notices = notices_;
  for (const QString& name : order_) snapshot->sensors.append(sensors_.at(name).status);
  board_->set(std::move(snapshot));
}
