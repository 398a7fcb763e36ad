/*
 * Serialises the status snapshot to compact JSON for the HTTP API. It gives one object per sensor
 * with readings, alarm limits and timing, a per-sensor history of time and Celsius points, and a
 * one-field error object. Absent readings and times become JSON null rather than being left out,
 * so the objects keep the same keys.
 */
#include "http/JsonApi.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "shared/TemperatureUnits.h"

namespace http {

namespace {

QJsonValue optional(std::optional<double> v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

QJsonValue timeValue(qint64 msecs) {
  // A zero or negative time counts as no reading; other times become UTC ISO text with
  // milliseconds, so 1500 gives "1970-01-01T00:00:01.500Z".
  if (msecs <= 0) return QJsonValue(QJsonValue::Null);
  return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QJsonObject sensorObject(const SensorStatus& s) {
  // Fahrenheit is computed from the raw Celsius reading, not from the rounded shown value.
  const QJsonValue readFahrenheit = s.readCelsius
                                        ? QJsonValue(units::celsiusToFahrenheitDecimal(*s.readCelsius))
                                        : QJsonValue(QJsonValue::Null);
  // The shown text is present only when there is a shown Celsius value, and null otherwise.
  return QJsonObject{
      {"name", s.name},
      {"title", s.title},
      {"source", s.source},
      // As read, at the sensor's own precision; the shown values are rounded to the decimals shown.
      {"celsius", optional(s.readCelsius)},
      {"fahrenheit", readFahrenheit},
      {"shown_celsius", optional(s.celsius)},
      {"shown_fahrenheit", optional(s.fahrenheit)},
      {"unit", QString(s.unitLetter())},
      {"shown", s.celsius ? QJsonValue(s.currentText()) : QJsonValue(QJsonValue::Null)},
      {"status", s.status},
      {"up", s.up},
      {"read_failures", double(s.readFailures)},
      {"time", timeValue(s.readMsecs)},
      {"alarm", QJsonObject{{"enabled", s.alarmEnabled},
                            {"active", s.alarmActive},
                            {"min_celsius", optional(s.minCelsius)},
                            {"max_celsius", optional(s.maxCelsius)},
                            {"min_fahrenheit", optional(s.minFahrenheit)},
                            {"max_fahrenheit", optional(s.maxFahrenheit)}}},
      {"period_seconds", s.refreshMs / 1000.0},
  };
}

}  // namespace

QByteArray sensorsJson(const StatusSnapshot& snapshot) {
  QJsonArray sensors;
  for (const auto& s : snapshot.sensors) sensors.append(sensorObject(*s));
  return QJsonDocument(QJsonObject{{"sensors", sensors}}).toJson(QJsonDocument::Compact);
}

QByteArray historyJson(const SensorStatus& sensor) {
  QJsonArray points;
  for (const HistoryPoint& p : sensor.history)
    points.append(QJsonObject{{"time", timeValue(p.msecs)}, {"celsius", optional(p.celsius)}});
  return QJsonDocument(QJsonObject{{"sensor", sensor.name}, {"points", points}})
      .toJson(QJsonDocument::Compact);
}

QByteArray errorJson(const QString& text) {
  return QJsonDocument(QJsonObject{{"error", text}}).toJson(QJsonDocument::Compact);
}

}  // namespace http
