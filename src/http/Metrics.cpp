/*
 * Renders a status snapshot as Prometheus text exposition. metricsText walks the metric families
 * in a fixed order. For each one, Exposition::family writes the HELP and TYPE lines and remembers
 * the name that the following sample calls use as a prefix, so a family must be opened before its
 * samples. Per-sensor samples carry sensor and source labels built by label and escaped by
 * escapeLabel, and number spells out each value.
 */
#include "http/Metrics.h"

#include <QLocale>
#include <cmath>
#include <functional>

namespace http {

// Only the three characters the text format treats specially are escaped and everything else is
// copied, so a"b comes out as a\"b.
QString escapeLabel(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (QChar c : value) {
    if (c == u'\\')
      out += QLatin1String("\\\\");
    else if (c == u'"')
      out += QLatin1String("\\\"");
    else if (c == u'\n')
      out += QLatin1String("\\n");
    else
      out += c;
  }
  return out;
}

namespace {

// NaN and the infinities take the format's own spellings. Whole values below 1e15 go through
// qint64, so 1700000000 stays in full; the rest take the shortest form that reads back to the same
// double, such as 21.5.
QString number(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
  // Whole numbers (counters, whole seconds) in full, not as 1.7e+09.
  if (v == std::trunc(v) && std::abs(v) < 1e15) return QString::number(qint64(v));
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

class Exposition {
 public:
  void family(const char* name, const char* type, const char* help) {
    name_ = QLatin1String(name);
    text_ +=
        QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n").arg(name_, QLatin1String(help), QLatin1String(type));
  }
  void sample(const QString& labels, double value) {
    text_ += name_;
    if (!labels.isEmpty()) text_ += u'{' + labels + u'}';
    text_ += u' ' + number(value) + u'\n';
  }
  QByteArray bytes() const { return text_.toUtf8(); }

 private:
  QString name_;
  QString text_;
};

QString label(const char* name, const QString& value) {
  return QLatin1String(name) + QStringLiteral("=\"") + escapeLabel(value) + u'"';
}

QString sensorLabels(const SensorStatus& s) {
  return label("sensor", s.name) + u',' + label("source", s.source);
}

}  // namespace

QByteArray metricsText(const StatusSnapshot& snapshot) {
  Exposition out;
  // Each sensor's labels are built anew for every family in the snapshot's sensor order, so all
  // families list the sensors alike.
  const auto eachSensor = [&](const std::function<void(const SensorStatus&, const QString&)>& f) {
    for (const auto& s : snapshot.sensors) f(*s, sensorLabels(*s));
  };
  out.family("ostrela_build_info", "gauge", "Ostrela's version, in the label; always 1.");
  out.sample(label("version", snapshot.version), 1);

  out.family("ostrela_temperature_celsius", "gauge",
             "The last good reading as read, at the sensor's own precision, in degrees Celsius.");
  eachSensor([&](const SensorStatus& s, const QString& l) {
    if (s.readCelsius) out.sample(l, *s.readCelsius);
  });
  out.family("ostrela_reading_timestamp_seconds", "gauge",
             "When the last good reading was taken, in seconds since the epoch.");
  eachSensor([&](const SensorStatus& s, const QString& l) {
    // Sensors with no good reading yet (readMsecs 0) get no sample; milliseconds become fractional
    // seconds, so 1700000000500 gives 1700000000.5.
    if (s.readMsecs > 0) out.sample(l, double(s.readMsecs) / 1000.0);
  });
  out.family("ostrela_up", "gauge", "1 while the sensor's reads succeed, 0 while they fail.");
  eachSensor([&](const SensorStatus& s, const QString& l) { out.sample(l, s.up ? 1 : 0); });
  out.family("ostrela_read_failures_total", "counter",
             "Failed reads of the sensor since the service started.");
  eachSensor([&](const SensorStatus& s, const QString& l) { out.sample(l, double(s.readFailures)); });
  out.family("ostrela_alarm_active", "gauge", "1 while the sensor's alarm is raised.");
  eachSensor([&](const SensorStatus& s, const QString& l) { out.sample(l, s.alarmActive ? 1 : 0); });
  out.family("ostrela_alarm_threshold_celsius", "gauge",
             "The alarm's limits in degrees Celsius, where set and the alarm is enabled.");
  eachSensor([&](const SensorStatus& s, const QString& l) {
    // Disabled alarms and unset limits give no sample; a set limit adds a bound label, giving
    // sensor, source and bound="min" or "max".
    if (!s.alarmEnabled) return;
    if (s.minCelsius) out.sample(l + u',' + label("bound", QStringLiteral("min")), *s.minCelsius);
    if (s.maxCelsius) out.sample(l + u',' + label("bound", QStringLiteral("max")), *s.maxCelsius);
  });
  // The notice counters cover the whole service, with one sample per channel and no sensor labels.
  const NoticeCounts& n = snapshot.notices;
  out.family("ostrela_notices_sent_total", "counter", "Alarm notices delivered, by channel.");
  out.sample(label("channel", QStringLiteral("mail")), double(n.mailSent));
  out.sample(label("channel", QStringLiteral("webhook")), double(n.webhookSent));
  out.family("ostrela_notices_failed_total", "counter",
             "Alarm notices that could not be delivered, by channel.");
  out.sample(label("channel", QStringLiteral("mail")), double(n.mailFailed));
  out.sample(label("channel", QStringLiteral("webhook")), double(n.webhookFailed));
  return out.bytes();
}

}  // namespace http
