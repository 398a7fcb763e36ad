/*
 * Builds the MQTT topics and JSON payloads for one sensor. `sensorName` and `topicSafe` make the
 * SENSOR part of a topic, and `sensorTopics` derives every topic from the settings' prefixes.
 * `stateMessage` and `discoveryMessages` then fill those topics with compact JSON, and every
 * message is retained. The two discovery configs point at the state topic and read their values
 * out of the state message's JSON with templates.
 */
#include "publish/MqttMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "publish/MqttSettings.h"

QString topicSafe(const QString& text) {
  QString out;
  bool pendingSeparator = false;
  // NFKD splits an accented letter into its base letter and a combining mark, and the mark is
  // skipped: "é" becomes "e".
  for (const QChar c : text.normalized(QString::NormalizationForm_KD)) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    const char16_t u = c.unicode();
    const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                       u == u'-' || u == u'_';
    if (plain) {
      // A separator is written only before the next plain character and never at the start, so
      // leading and trailing junk vanish and any run becomes one '_'. For example, "  Café  Room!"
      // gives "Cafe_Room".
      if (pendingSeparator && !out.isEmpty()) out += u'_';
      pendingSeparator = false;
      out += c;
    } else {
      pendingSeparator = true;
    }
  }
  return out;
}

QString sensorName(const QString& label, const QString& hostName) {
  const QString fromLabel = topicSafe(label);
  if (!fromLabel.isEmpty()) return fromLabel;
  // Only the first label of the host name is used: "lab.example.org" gives "lab". When both the
  // label and the host give nothing, the fixed name is used.
  const QString fromHost = topicSafe(hostName.section(u'.', 0, 0));
  return fromHost.isEmpty() ? QStringLiteral("ostrela") : fromHost;
}

QString isoTimeWithOffset(const QDateTime& time) {
  // The offset is in seconds. For example, +19800 gives 330 minutes and "+05:30", and -3600 gives
  // "-01:00". A zero offset gives "+00:00".
  const int offset = time.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
         QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

SensorTopics sensorTopics(const MqttSettings& settings, const QString& sensor) {
  SensorTopics t;
  // The topics use the prefix as configured, for example "ostrela/Kitchen/state". The unique base
  // is "ostrela_Kitchen", with the prefix made topic-safe.
  const QString base = settings.topicPrefix + u'/' + sensor;
  t.state = base + QStringLiteral("/state");
  t.availability = base + QStringLiteral("/availability");
  t.uniqueBase = topicSafe(settings.topicPrefix) + u'_' + sensor;
  // An empty discovery prefix leaves both config topics empty, which `discoveryMessages` takes as
  // "no discovery".
  if (!settings.discoveryPrefix.isEmpty()) {
    t.sensorConfig = settings.discoveryPrefix + QStringLiteral("/sensor/") + t.uniqueBase +
                     QStringLiteral("/temperature/config");
    t.alarmConfig = settings.discoveryPrefix + QStringLiteral("/binary_sensor/") + t.uniqueBase +
                    QStringLiteral("/alarm/config");
  }
  return t;
}

namespace {

QJsonValue number(const std::optional<double>& v) {
  // A missing value becomes JSON null, so the key is always present.
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

}  // namespace

MqttMessage stateMessage(const SensorTopics& topics, const PublishedReading& r) {
  QJsonObject o;
  o[QStringLiteral("fahrenheit")] = number(r.fahrenheit);
  o[QStringLiteral("celsius")] = number(r.celsius);
  o[QStringLiteral("unit")] = r.fahrenheitShown ? QStringLiteral("°F") : QStringLiteral("°C");
  o[QStringLiteral("time")] = isoTimeWithOffset(r.time);
  o[QStringLiteral("status")] = r.status;
  // The error key is present only when a reason is known.
  if (!r.error.isEmpty()) o[QStringLiteral("error")] = r.error;
  o[QStringLiteral("alarm")] = r.alarm;
  return {topics.state, compact(o), true};
}

QList<MqttMessage> discoveryMessages(const SensorTopics& topics, const QString& label, const QString& model) {
  // No sensor config topic means no discovery messages at all.
  if (topics.sensorConfig.isEmpty()) return {};
  const QString name = label.trimmed().isEmpty() ? QStringLiteral("Ostrela") : label.trimmed();
  const QJsonObject device{
      {QStringLiteral("identifiers"), QJsonArray{topics.uniqueBase}},
      {QStringLiteral("name"), name},
      {QStringLiteral("manufacturer"), QStringLiteral("Ostrela")},
      {QStringLiteral("model"), model.isEmpty() ? QStringLiteral("DS1621 thermometer") : model}};
  auto common = [&](const QString& what) {
    // Both entities share the device object, so they appear under one device. The unique id is
    // built from the name, for example "ostrela_Kitchen_temperature".
    return QJsonObject{{QStringLiteral("name"), what},
                       {QStringLiteral("unique_id"), topics.uniqueBase + u'_' + what.toLower()},
                       {QStringLiteral("state_topic"), topics.state},
                       {QStringLiteral("availability_topic"), topics.availability},
                       {QStringLiteral("payload_available"), QString::fromLatin1(OnlinePayload)},
                       {QStringLiteral("payload_not_available"), QString::fromLatin1(OfflinePayload)},
                       {QStringLiteral("device"), device}};
  };
  // Celsius whatever the panel shows: Home Assistant converts for its users,
  // and the entity keeps one unit when the panel's direction is switched.
  QJsonObject temperature = common(QStringLiteral("Temperature"));
  temperature[QStringLiteral("device_class")] = QStringLiteral("temperature");
  temperature[QStringLiteral("state_class")] = QStringLiteral("measurement");
  temperature[QStringLiteral("unit_of_measurement")] = QStringLiteral("°C");
  temperature[QStringLiteral("value_template")] = QStringLiteral("{{ value_json.celsius }}");

  QJsonObject alarm = common(QStringLiteral("Alarm"));
  alarm[QStringLiteral("device_class")] = QStringLiteral("problem");
  // The template maps the state's boolean alarm to the same "ON" and "OFF" as the payloads below.
  alarm[QStringLiteral("value_template")] = QStringLiteral("{{ 'ON' if value_json.alarm else 'OFF' }}");
  alarm[QStringLiteral("payload_on")] = QStringLiteral("ON");
  alarm[QStringLiteral("payload_off")] = QStringLiteral("OFF");

  return {{topics.sensorConfig, compact(temperature), true}, {topics.alarmConfig, compact(alarm), true}};
}
