#include "service/Journal.h"

#include "publish/MqttMessages.h"

namespace journal {

QString readingLine(const PublishedReading& r) {
  const auto value = [](const std::optional<double>& v, const char* unit) {
    return (v ? QString::number(*v) : QStringLiteral("-")) + QStringLiteral(" ") + QString::fromUtf8(unit);
  };
  return QStringLiteral("%1 %2 %3 %4 alarm=%5")
      .arg(isoTimeWithOffset(r.time), value(r.celsius, "°C"), value(r.fahrenheit, "°F"),
           r.status.isEmpty() ? QStringLiteral("-") : r.status,
           r.alarm ? QStringLiteral("on") : QStringLiteral("off"));
}

void writeLine(std::FILE* stream, const QString& line) {
  // One line per entry: a text from outside never starts a second one.
  QString text = line;
  text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace journal
