#include "sensor/SensorSource.h"

#include <QFileInfo>

#include "sensor/I2cDevSource.h"
#include "sensor/SerialPortLines.h"
#include "sensor/SysfsThermometers.h"

namespace {

const QString I2cPrefix = QStringLiteral("i2c:");
const QString HwmonPrefix = QStringLiteral("hwmon:");
const QString OneWirePrefix = QStringLiteral("w1:");

std::optional<SensorSource> failed(QString* error, const QString& message) {
  if (error) *error = message;
  return std::nullopt;
}

// Plain scans rather than regular expressions: the port choices are described
// at start-up, before the first paint, and a pattern is compiled on first use.
bool allOf(QStringView text, bool (*test)(char16_t)) {
  for (QChar c : text)
    if (!test(c.unicode())) return false;
  return true;
}
bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool asciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool asciiAlnum(char16_t c) { return asciiDigit(c) || asciiLetter(c); }
bool lowerHex(char16_t c) { return asciiDigit(c) || (c >= u'a' && c <= u'f'); }

// tempK_input
bool isHwmonInputName(QStringView name) {
  if (!name.startsWith(u"temp") || !name.endsWith(u"_input")) return false;
  const QStringView number = name.mid(4, name.size() - 4 - 6);
  return !number.isEmpty() && allOf(number, asciiDigit);
}

bool isHwmonInputPath(const QString& text) {
  return text.startsWith(QLatin1Char('/')) && isHwmonInputName(QFileInfo(text).fileName());
}

// A family code, "-" and twelve hex digits: 28-0000012345ab.
bool isOneWireId(QStringView id) {
  return id.size() == 15 && id[2] == u'-' && allOf(id.left(2), lowerHex) && allOf(id.mid(3), lowerHex);
}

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

QString hexAddress(int address) { return QStringLiteral("0x%1").arg(address, 2, 16, QLatin1Char('0')); }

// The chip of a tempK_input path given outright: its folder's name file.
QString chipOfInput(const QString& input) {
  QFile name(QFileInfo(input).path() + QStringLiteral("/name"));
  if (!name.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(name.readLine(256)).trimmed();
}

}  // namespace

SensorSource serialSource(const QString& device) {
  SensorSource source;
  source.device = device;
  return source;
}

std::optional<SensorSource> parseSensorSource(const QString& given, QString* error) {
  const QString text = given.trimmed();
  SensorSource source;
  if (text.isEmpty()) return failed(error, QStringLiteral("no source given"));

  if (text.startsWith(I2cPrefix)) {
    source.kind = SensorSource::Kind::I2c;
    QString rest = text.mid(I2cPrefix.size());
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
      bool ok = false;
      source.address = rest.mid(at + 1).toInt(&ok, 0);
      if (!ok || source.address < 0x48 || source.address > 0x4F)
        return failed(error, QStringLiteral("a DS1621's address is 0x48 to 0x4f"));
      rest = rest.left(at);
    }
    if (rest.isEmpty()) return failed(error, QStringLiteral("no I²C bus given, such as i2c:/dev/i2c-1"));
    source.device = rest;
    return source;
  }

  if (text.startsWith(HwmonPrefix)) {
    source.kind = SensorSource::Kind::Hwmon;
    const QString rest = text.mid(HwmonPrefix.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString chip = slash < 0 ? rest : rest.left(slash);
    if (slash >= 0) source.sensor = rest.mid(slash + 1);
    const qsizetype hash = chip.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
      bool ok = false;
      source.chipIndex = chip.mid(hash + 1).toInt(&ok);
      if (!ok || source.chipIndex < 1)
        return failed(error, QStringLiteral("CHIP#I counts chips of one name from 1"));
      chip = chip.left(hash);
    }
    if (chip.isEmpty()) return failed(error, QStringLiteral("no chip name given, such as hwmon:coretemp"));
    if (slash >= 0 && source.sensor.isEmpty())
      return failed(error, QStringLiteral("no thermometer after the chip, such as hwmon:coretemp/temp1"));
    source.chip = chip;
    return source;
  }

  if (text.startsWith(OneWirePrefix)) {
    source.kind = SensorSource::Kind::OneWire;
    source.id = text.mid(OneWirePrefix.size()).toLower();
    if (!isOneWireId(source.id))
      return failed(error, QStringLiteral("a 1-Wire ID looks like 28-0000012345ab"));
    return source;
  }

  if (isHwmonInputPath(text)) {
    source.kind = SensorSource::Kind::Hwmon;
    source.device = text;
    return source;
  }

  if (hasKindPrefix(text))
    return failed(error, QStringLiteral("sources are a serial device, i2c:, hwmon: or w1:"));
  // A serial device is a path (or a COM port): a bare word would only fail as
  // one at the first reading.
  if (!text.contains(u'/') && !isComPort(text))
    return failed(error,
                  text.contains(u':')
                      ? QStringLiteral("unknown source '%1'; sources are a serial device, "
                                       "i2c:, hwmon: or w1:")
                            .arg(text)
                      : QStringLiteral("unknown source '%1'; did you mean %2?").arg(text, meantSource(text)));
  source.device = text;
  return source;
}

QString sourceText(const SensorSource& source) {
  switch (source.kind) {
    case SensorSource::Kind::Serial:
      return source.device;
    case SensorSource::Kind::I2c:
      return I2cPrefix + source.device +
             (source.address == 0x48 ? QString() : u'@' + hexAddress(source.address));
    case SensorSource::Kind::Hwmon: {
      if (!source.device.isEmpty()) return source.device;
      QString text = HwmonPrefix + source.chip;
      if (source.chipIndex != 1) text += u'#' + QString::number(source.chipIndex);
      if (!source.sensor.isEmpty()) text += u'/' + source.sensor;
      return text;
    }
    case SensorSource::Kind::OneWire:
      return OneWirePrefix + source.id;
  }
  return {};
}

QString describeSource(const SensorSource& source) {
  switch (source.kind) {
    case SensorSource::Kind::Serial:
      return source.device;
    case SensorSource::Kind::I2c:
      return QStringLiteral("DS1621 at %1 on %2").arg(hexAddress(source.address), source.device);
    case SensorSource::Kind::Hwmon: {
      const QString input = source.device.isEmpty()
                                ? findHwmonInput(sysfsRoot(), source.chip, source.chipIndex, source.sensor)
                                : source.device;
      QString chip = source.device.isEmpty() ? source.chip : chipOfInput(source.device);
      if (chip.isEmpty()) chip = QStringLiteral("hardware monitor");
      if (source.chipIndex != 1) chip += u'#' + QString::number(source.chipIndex);
      QString which = input.isEmpty() ? QString() : hwmonLabelOf(input);
      if (which.isEmpty())
        which = input.isEmpty() ? source.sensor : QFileInfo(input).fileName().section(u'_', 0, 0);
      return which.isEmpty() ? chip : chip + u' ' + which;
    }
    case SensorSource::Kind::OneWire: {
      const QString chip = oneWireChip(source.id);
      return QStringLiteral("%1 %2 (1-Wire)")
          .arg(chip.isEmpty() ? QStringLiteral("thermometer") : chip, source.id);
    }
  }
  return {};
}

QString sourceModel(const SensorSource& source) {
  switch (source.kind) {
    case SensorSource::Kind::Serial:
      return QStringLiteral("DS1621 thermometer");
    case SensorSource::Kind::I2c:
      return QStringLiteral("DS1621 thermometer (I²C)");
    case SensorSource::Kind::Hwmon: {
      const QString chip = source.device.isEmpty() ? source.chip : chipOfInput(source.device);
      return chip.isEmpty() ? QStringLiteral("hardware monitor") : chip + QStringLiteral(" hardware monitor");
    }
    case SensorSource::Kind::OneWire: {
      const QString chip = oneWireChip(source.id);
      return (chip.isEmpty() ? QStringLiteral("1-Wire") : chip) + QStringLiteral(" thermometer (1-Wire)");
    }
  }
  return {};
}

std::unique_ptr<TemperatureSource> makeTemperatureSource(const SensorSource& source, int portNumber,
                                                         const SourceOptions& options) {
  const QString root = options.sysfsRoot.isEmpty() ? sysfsRoot() : options.sysfsRoot;
  switch (source.kind) {
    case SensorSource::Kind::Serial:
      return std::make_unique<ModemLinesSource>(
          std::make_unique<LineChangeFilter>(std::make_unique<SerialPortLines>(portNumber, source.device)));
    case SensorSource::Kind::I2c:
      return std::make_unique<I2cDs1621Source>(source.device, source.address);
    case SensorSource::Kind::Hwmon:
      return fileSource(hwmonThermometer(root, {source.device, source.chip, source.chipIndex, source.sensor}),
                        options.fileDeadline);
    case SensorSource::Kind::OneWire:
      return fileSource(oneWireThermometer(root, source.id), options.oneWireDeadline);
  }
  return nullptr;
}

SensorSources sensorSources(const PortDevices& chosen, const SourceOptions& options) {
  return [chosen, options](int portNumber) -> std::unique_ptr<TemperatureSource> {
    const QString text = portDevice(portNumber, chosen);
    const auto source = parseSensorSource(text);
    return makeTemperatureSource(source ? *source : serialSource(text), portNumber, options);
  };
}
