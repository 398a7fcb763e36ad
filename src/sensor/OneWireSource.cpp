// A 1-Wire thermometer (DS18B20 and kin) through the kernel's w1_therm: w1:ID.
#include <QDir>
#include <QFile>
#include <atomic>

#include "sensor/SourceKinds.h"
#include "sensor/SysfsFiles.h"
#include "sensor/SysfsThermometers.h"

using namespace sysfsfiles;

// The first line must end in "YES" and the second must hold "t=" followed by millidegrees; with no
// newline, no "YES" or no "t=" there is no value.
std::optional<long> parseW1Slave(std::string_view text) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  const std::string_view crcLine = trimmedText(text.substr(0, newline));
  if (crcLine.size() < 3 || crcLine.substr(crcLine.size() - 3) != "YES") return std::nullopt;
  const std::string_view dataLine = text.substr(newline + 1);
  const std::size_t t = dataLine.find("t=");
  if (t == std::string_view::npos) return std::nullopt;
  return parseMillidegrees(dataLine.substr(t + 2));
}

// A good value is divided by 1000, so t=21500 gives 21.5 °C; a first line ending in "NO" is a CRC
// failure, and anything else is reported as unparsable along with the text.
SensorResult w1SlaveReading(std::string_view text) {
  if (const auto milli = parseW1Slave(text)) return SensorResult::of(static_cast<double>(*milli) / 1000.0);
  const std::string_view crcLine = trimmedText(text.substr(0, text.find('\n')));
  if (crcLine.ends_with("NO")) return SensorResult::failed(readfailure::CrcError);
  return SensorResult::failed(readfailure::unparsable(text));
}

// Lists only entries whose family prefix oneWireChip knows, sorted so the order does not depend on
// how the directory lists them.
QStringList oneWireThermometers(const QString& root) {
  const QDir dir(root + QStringLiteral("/bus/w1/devices"));
  QStringList ids;
  for (const QString& id : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
    if (!oneWireChip(id).isEmpty()) ids.append(id);
  ids.sort();
  return ids;
}

// The first three characters, lower-cased, are the family code with its dash; an unknown family
// gives an empty string, which the listing and descriptions treat as no known chip.
QString oneWireChip(const QString& id) {
  const QString family = id.left(3).toLower();
  if (family == QLatin1String("10-")) return QStringLiteral("DS18S20");
  if (family == QLatin1String("22-")) return QStringLiteral("DS1822");
  if (family == QLatin1String("28-")) return QStringLiteral("DS18B20");
  if (family == QLatin1String("3b-")) return QStringLiteral("DS1825");
  if (family == QLatin1String("42-")) return QStringLiteral("DS28EA00");
  return {};
}

namespace {

class OneWireThermometer final : public FileThermometer {
 public:
  OneWireThermometer(const QString& root, const QString& id) {
    const std::string dir = QFile::encodeName(root + QStringLiteral("/bus/w1/devices/") + id).toStdString();
    temperature_ = dir + "/temperature";
    slave_ = dir + "/w1_slave";
  }

  SensorResult readNow() override {
    SmallFile file;
    SensorResult result;
    // Newer kernels offer the bare value, checked already; older ones only
    // the two lines with the CRC verdict.
    if (!slaveOnly_ && file.read(temperature_.c_str())) {
      result = millidegreesReading(file.view());
    } else {
      // A missing temperature file (ENOENT) switches this and later readings to w1_slave; any
      // other error fails the reading through fromErrno without switching.
      if (!slaveOnly_ && file.error == ENOENT) slaveOnly_ = true;
      result = slaveOnly_ && file.read(slave_.c_str())
                   ? w1SlaveReading(file.view())
                   : SensorResult::failed(readfailure::fromErrno(file.error));
    }
    if (!result.ok()) {
      // Gone, perhaps powered off: when it answers again its value may be the power-on one.
      if (file.error == ENOENT) slaveOnly_ = false;
      firstValue_ = true;
      return result;
    }
    // A refused power-on value leaves the next one to count.
    if (firstValue_.exchange(false) && *result.celsius == 85.0)
      return SensorResult::failed(readfailure::PowerOnValue);
    return result;
  }

  void restart() override { firstValue_ = true; }

 private:
  std::string temperature_;
  std::string slave_;
  bool slaveOnly_ = false;
  std::atomic<bool> firstValue_ = true;
};

}  // namespace

std::shared_ptr<FileThermometer> oneWireThermometer(QString root, QString id) {
  return std::make_shared<OneWireThermometer>(root, id);
}

namespace {

const QString OneWirePrefix = QStringLiteral("w1:");

// Any text starting "w1:" is claimed, even with a malformed ID, so this kind reports the error
// instead of another kind taking the text; the ID is lower-cased before the check.
bool claim(const QString& text, SensorSource& source, QString& error) {
  if (!text.startsWith(OneWirePrefix)) return false;
  source.id = text.mid(OneWirePrefix.size()).toLower();
  if (!sourcetext::isOneWireId(source.id)) error = QStringLiteral("a 1-Wire ID looks like 28-0000012345ab");
  return true;
}

QString text(const SensorSource& source) { return OneWirePrefix + source.id; }

// For example, "28-0000012345ab" gives "DS18B20 28-0000012345ab (1-Wire)"; an unknown family says
// "thermometer".
QString describe(const SensorSource& source) {
  const QString chip = oneWireChip(source.id);
  return QStringLiteral("%1 %2 (1-Wire)")
      .arg(chip.isEmpty() ? QStringLiteral("thermometer") : chip, source.id);
}

QString model(const SensorSource& source) {
  const QString chip = oneWireChip(source.id);
  return (chip.isEmpty() ? QStringLiteral("1-Wire") : chip) + QStringLiteral(" thermometer (1-Wire)");
}

// The port number is ignored; the thermometer is found under the sysfs root from `options` and
// read within options.oneWireDeadline.
std::unique_ptr<TemperatureSource> make(const SensorSource& source, int, const SourceOptions& options) {
  return fileSource(oneWireThermometer(sourcetext::sysfsRootOf(options), source.id), options.oneWireDeadline);
}

}  // namespace

const SourceKind oneWireSourceKind{SensorSource::Kind::OneWire, claim, text, describe, model, make};
