// A hardware-monitoring thermometer: hwmon:CHIP[#I][/tempK|/LABEL], or a
// tempK_input path given outright.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "sensor/SourceKinds.h"
#include "sensor/SysfsFiles.h"
#include "sensor/SysfsThermometers.h"

using namespace sysfsfiles;

namespace {

// toInt gives 0 when no number follows, so such names sort first.
int numberAfter(const QString& name, qsizetype prefix) { return name.mid(prefix).toInt(); }

}  // namespace

QList<HwmonChip> hwmonChips(const QString& root) {
  const QDir dir(root + QStringLiteral("/class/hwmon"));
  QStringList entries = dir.entryList({QStringLiteral("hwmon*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  // Sorting by number puts hwmon2 before hwmon10, which plain string order would reverse.
  std::sort(entries.begin(), entries.end(),
            [](const QString& a, const QString& b) { return numberAfter(a, 5) < numberAfter(b, 5); });
  QList<HwmonChip> chips;
  for (const QString& entry : entries) {
    HwmonChip chip{dir.filePath(entry), firstLine(dir.filePath(entry) + QStringLiteral("/name")), 1};
    // The index counts chips of the same name seen earlier, from 1: the second "coretemp" in hwmon
    // order gets 2.
    for (const HwmonChip& earlier : chips)
      if (earlier.name == chip.name) ++chip.index;
    chips.append(chip);
  }
  return chips;
}

QList<HwmonTemp> hwmonTemps(const QString& chipDir) {
  static const QRegularExpression input(QStringLiteral("^temp(\\d+)_input$"));
  const QDir dir(chipDir);
  QList<HwmonTemp> temps;
  for (const QString& name : dir.entryList({QStringLiteral("temp*_input")}, QDir::Files | QDir::System)) {
    const auto match = input.match(name);
    // The glob also matches names such as tempmax_input; the pattern keeps only decimal numbers.
    if (!match.hasMatch()) continue;
    const int number = match.captured(1).toInt();
    temps.append(
        {number, dir.filePath(name), firstLine(dir.filePath(QStringLiteral("temp%1_label").arg(number)))});
  }
  // Numeric order puts temp2 before temp10, and an empty sensor picks the first entry.
  std::sort(temps.begin(), temps.end(),
            [](const HwmonTemp& a, const HwmonTemp& b) { return a.number < b.number; });
  return temps;
}

// The first chip matching name and index decides; an empty string means no such chip or
// thermometer. An empty sensor takes the lowest-numbered input; otherwise each input in number
// order is tried by number and by label, and the first match wins, so "temp3" is also found as a
// label.
QString findHwmonInput(const QString& root, const QString& name, int index, const QString& sensor) {
  static const QRegularExpression tempK(QStringLiteral("^temp(\\d+)$"));
  for (const HwmonChip& chip : hwmonChips(root)) {
    if (chip.name != name || chip.index != index) continue;
    const QList<HwmonTemp> temps = hwmonTemps(chip.dir);
    if (sensor.isEmpty()) return temps.isEmpty() ? QString() : temps.first().input;
    const auto numbered = tempK.match(sensor);
    for (const HwmonTemp& temp : temps)
      if ((numbered.hasMatch() && temp.number == numbered.captured(1).toInt()) || temp.label == sensor)
        return temp.input;
    return {};
  }
  return {};
}

QString hwmonLabelOf(const QString& input) {
  QString label = input;
  label.replace(QRegularExpression(QStringLiteral("_input$")), QStringLiteral("_label"));
  // An unchanged string means the path did not end in _input, so there is no label file to read.
  return label == input ? QString() : firstLine(label);
}

namespace {

class HwmonThermometer final : public FileThermometer {
 public:
  HwmonThermometer(QString root, HwmonChoice choice) : root_(std::move(root)), choice_(std::move(choice)) {}

  SensorResult readNow() override {
    // The chip is looked up once; hwmon numbers change when a driver is
    // reloaded, so a failed read looks it up again next time.
    if (path_.empty()) {
      const QString input = choice_.input.isEmpty()
                                ? findHwmonInput(root_, choice_.chip, choice_.index, choice_.sensor)
                                : choice_.input;
      path_ = QFile::encodeName(input).toStdString();
      // A source that cannot be found yields an empty path and a missing-file failure, and is
      // looked up again next time.
      if (path_.empty()) return SensorResult::failed(readfailure::MissingFile);
    }
    SmallFile file;
    SensorResult result = file.read(path_.c_str()) ? millidegreesReading(file.view())
                                                   : SensorResult::failed(readfailure::fromErrno(file.error));
    // Clearing the path makes the next read find the chip again after its hwmon number changed.
    if (!result.ok()) path_.clear();
    return result;
  }

  // One pread on the file kept open: sysfs gives a fresh value at offset 0.
  // A failure (the chip gone with its driver) closes it and looks it up again next time.
  SensorResult readAgain() override {
    if (fd_ < 0) {
      if (path_.empty()) {
        const QString input = choice_.input.isEmpty()
                                  ? findHwmonInput(root_, choice_.chip, choice_.index, choice_.sensor)
                                  : choice_.input;
        path_ = QFile::encodeName(input).toStdString();
        if (path_.empty()) return SensorResult::failed(readfailure::MissingFile);
      }
      fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) {
        const int error = errno;
        path_.clear();
        return SensorResult::failed(readfailure::fromErrno(error));
      }
    }
    char text[256];
    const ssize_t got = ::pread(fd_, text, sizeof text, 0);
    // errno is saved before fstat can overwrite it.
    const int error = errno;
    // Sysfs fails the read of a chip gone with its driver; a file removed
    // from any other tree is told by its link count.
    struct stat info {};
    // A successful read from a file whose last link is gone means the file was removed while held
    // open.
    const bool removed = got >= 0 && ::fstat(fd_, &info) == 0 && info.st_nlink == 0;
    SensorResult result = removed ? SensorResult::failed(readfailure::MissingFile)
                          : got >= 0
                              ? millidegreesReading(std::string_view(text, static_cast<std::size_t>(got)))
                              : SensorResult::failed(readfailure::fromErrno(error));
    if (!result.ok()) {
      // Both the descriptor and the resolved path go, so the next call reopens from a fresh
      // lookup.
      letGo();
      path_.clear();
    }
    return result;
  }

  void letGo() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  ~HwmonThermometer() override { letGo(); }

 private:
  const QString root_;
  const HwmonChoice choice_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace

std::shared_ptr<FileThermometer> hwmonThermometer(QString root, HwmonChoice choice) {
  return std::make_shared<HwmonThermometer>(std::move(root), std::move(choice));
}

namespace {

using namespace sourcetext;

const QString HwmonPrefix = QStringLiteral("hwmon:");

// tempK_input
bool isHwmonInputName(QStringView name) {
  if (!name.startsWith(u"temp") || !name.endsWith(u"_input")) return false;
  // "temp" is 4 characters and "_input" is 6, so "temp12_input" leaves "12", while "temp_input"
  // leaves nothing and is refused.
  const QStringView number = name.mid(4, name.size() - 4 - 6);
  return !number.isEmpty() && allOf(number, asciiDigit);
}

bool isHwmonInputPath(const QString& text) {
  // Only absolute paths are taken, so relative text falls through to other kinds.
  return text.startsWith(QLatin1Char('/')) && isHwmonInputName(QFileInfo(text).fileName());
}

// The chip of a tempK_input path given outright: its folder's name file.
QString chipOfInput(const QString& input) {
  QFile name(QFileInfo(input).path() + QStringLiteral("/name"));
  if (!name.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(name.readLine(256)).trimmed();
}

// Returns false only for text that is not of this kind; once the prefix matches it returns true
// and reports problems through error. Example: "hwmon:coretemp#2/Package id 0" gives chip
// coretemp, index 2, sensor "Package id 0"; the '#' is looked for only before the slash.
bool claim(const QString& text, SensorSource& source, QString& error) {
  if (isHwmonInputPath(text)) {
    source.device = text;
    return true;
  }
  if (!text.startsWith(HwmonPrefix)) return false;
  const QString rest = text.mid(HwmonPrefix.size());
  const qsizetype slash = rest.indexOf(QLatin1Char('/'));
  QString chip = slash < 0 ? rest : rest.left(slash);
  if (slash >= 0) source.sensor = rest.mid(slash + 1);
  const qsizetype hash = chip.indexOf(QLatin1Char('#'));
  if (hash >= 0) {
    bool ok = false;
    source.chipIndex = chip.mid(hash + 1).toInt(&ok);
    // "#0", "#-1" or "#x" are refused.
    if (!ok || source.chipIndex < 1) {
      error = QStringLiteral("CHIP#I counts chips of one name from 1");
      return true;
    }
    chip = chip.left(hash);
  }
  if (chip.isEmpty())
    error = QStringLiteral("no chip name given, such as hwmon:coretemp");
  else if (slash >= 0 && source.sensor.isEmpty())
    error = QStringLiteral("no thermometer after the chip, such as hwmon:coretemp/temp1");
  source.chip = chip;
  return true;
}

QString text(const SensorSource& source) {
  if (!source.device.isEmpty()) return source.device;
  QString text = HwmonPrefix + source.chip;
  // Index 1 is left out, so "hwmon:coretemp#1" prints as "hwmon:coretemp".
  if (source.chipIndex != 1) text += u'#' + QString::number(source.chipIndex);
  if (!source.sensor.isEmpty()) text += u'/' + source.sensor;
  return text;
}

QString describe(const SensorSource& source) {
  // The lookup is made now under sysfsRoot(), so the description follows the present chip
  // numbering.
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

QString model(const SensorSource& source) {
  const QString chip = source.device.isEmpty() ? source.chip : chipOfInput(source.device);
  return chip.isEmpty() ? QStringLiteral("hardware monitor") : chip + QStringLiteral(" hardware monitor");
}

// The thermometer is handed to fileSource with options.fileDeadline.
std::unique_ptr<TemperatureSource> make(const SensorSource& source, int, const SourceOptions& options) {
  return fileSource(
      hwmonThermometer(sysfsRootOf(options), {source.device, source.chip, source.chipIndex, source.sensor}),
      options.fileDeadline);
}

}  // namespace

const SourceKind hwmonSourceKind{SensorSource::Kind::Hwmon, claim, text, describe, model, make};
