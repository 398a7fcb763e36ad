// A DS1621 on the two-wire bus made of a serial port's modem lines.
#include "sensor/SerialPortLines.h"
#include "sensor/SourceKinds.h"

namespace {

using namespace sourcetext;

// "name:" at the start, as another kind of source would be written.
bool hasKindPrefix(QStringView text) {
  const qsizetype colon = text.indexOf(u':');
  return colon > 0 && asciiLetter(text[0].unicode()) && allOf(text.left(colon), asciiAlnum);
}

bool isComPort(QStringView text) {
  return text.size() > 3 && text.startsWith(u"COM", Qt::CaseInsensitive) && allOf(text.mid(3), asciiDigit);
}

// What a bare word that names no source may have meant.
QString meantSource(const QString& word) {
  QString id = word.toLower();
  if (id.startsWith(QLatin1String("w1-")) || id.startsWith(QLatin1String("w1_"))) id = id.mid(3);
  if (isOneWireId(id)) return QStringLiteral("w1:") + id;
  if (word.startsWith(QLatin1String("tty"), Qt::CaseInsensitive))
    return QStringLiteral("/dev/") + QString(word).remove(u' ');
  if (word.startsWith(QLatin1String("simulated"), Qt::CaseInsensitive)) return word.toLower().remove(u' ');
  return QStringLiteral("hwmon:") + word;
}

// Whatever no other kind claimed: a serial device, or what is wrong with it.
bool claim(const QString& text, SensorSource& source, QString& error) {
  if (hasKindPrefix(text)) {
    error = QStringLiteral("sources are a serial device, i2c:, hwmon: or w1:");
    return true;
  }
  // A serial device is a path (or a COM port): a bare word would only fail as
  // one at the first reading.
  if (!text.contains(u'/') && !isComPort(text)) {
    error = text.contains(u':')
                ? QStringLiteral(
                      "unknown source '%1'; sources are a serial device, "
                      "i2c:, hwmon: or w1:")
                      .arg(text)
                : QStringLiteral("unknown source '%1'; did you mean %2?").arg(text, meantSource(text));
    return true;
  }
  source.device = text;
  return true;
}

QString text(const SensorSource& source) { return source.device; }

QString model(const SensorSource&) { return QStringLiteral("DS1621 thermometer"); }

std::unique_ptr<TemperatureSource> make(const SensorSource& source, int portNumber, const SourceOptions&) {
  return std::make_unique<ModemLinesSource>(
      std::make_unique<LineChangeFilter>(std::make_unique<SerialPortLines>(portNumber, source.device)));
}

}  // namespace

const SourceKind serialSourceKind{SensorSource::Kind::Serial, claim, text, text, model, make};
