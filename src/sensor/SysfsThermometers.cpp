#include "sensor/SysfsThermometers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>

#include "sensor/BlockingCall.h"

QString sysfsRoot() {
  const QString root = qEnvironmentVariable("OSTRELA_SYSFS_ROOT");
  return root.isEmpty() ? QStringLiteral("/sys") : root;
}

namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// A small file's text: open, read, close, nothing else. Sysfs hands a value
// file over in one read. The error number is kept for telling a missing file.
struct SmallFile {
  char text[256];
  std::size_t size = 0;
  int error = 0;
  bool read(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      return false;
    }
    const ssize_t got = ::read(fd, text, sizeof text);
    error = got < 0 ? errno : 0;
    ::close(fd);
    size = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got >= 0;
  }
  std::string_view view() const { return {text, size}; }
};

// A name or label: sysfs gives them as regular files; anything else (a pipe
// in a tree that is no sysfs) could block for ever and names nothing.
QString firstLine(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat info {};
  QFile file;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  return QString::fromUtf8(file.readLine(256)).trimmed();
}

int numberAfter(const QString& name, qsizetype prefix) { return name.mid(prefix).toInt(); }

}  // namespace

std::optional<long> parseMillidegrees(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<long> parseW1Slave(std::string_view text) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  const std::string_view crcLine = trimmed(text.substr(0, newline));
  if (crcLine.size() < 3 || crcLine.substr(crcLine.size() - 3) != "YES") return std::nullopt;
  const std::string_view dataLine = text.substr(newline + 1);
  const std::size_t t = dataLine.find("t=");
  if (t == std::string_view::npos) return std::nullopt;
  return parseMillidegrees(dataLine.substr(t + 2));
}

SensorResult millidegreesReading(std::string_view text) {
  if (const auto milli = parseMillidegrees(text))
    return SensorResult::of(static_cast<double>(*milli) / 1000.0);
  // A whole number too long for a long is still a number, just not a temperature.
  const std::string_view number = trimmed(text);
  const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
  if (!digits.empty() &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return SensorResult::failed(readfailure::Implausible);
  return SensorResult::failed(readfailure::unparsable(text));
}

SensorResult w1SlaveReading(std::string_view text) {
  if (const auto milli = parseW1Slave(text)) return SensorResult::of(static_cast<double>(*milli) / 1000.0);
  const std::string_view crcLine = trimmed(text.substr(0, text.find('\n')));
  if (crcLine.ends_with("NO")) return SensorResult::failed(readfailure::CrcError);
  return SensorResult::failed(readfailure::unparsable(text));
}

QList<HwmonChip> hwmonChips(const QString& root) {
  const QDir dir(root + QStringLiteral("/class/hwmon"));
  QStringList entries = dir.entryList({QStringLiteral("hwmon*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(entries.begin(), entries.end(),
            [](const QString& a, const QString& b) { return numberAfter(a, 5) < numberAfter(b, 5); });
  QList<HwmonChip> chips;
  for (const QString& entry : entries) {
    HwmonChip chip{dir.filePath(entry), firstLine(dir.filePath(entry) + QStringLiteral("/name")), 1};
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
    if (!match.hasMatch()) continue;
    const int number = match.captured(1).toInt();
    temps.append(
        {number, dir.filePath(name), firstLine(dir.filePath(QStringLiteral("temp%1_label").arg(number)))});
  }
  std::sort(temps.begin(), temps.end(),
            [](const HwmonTemp& a, const HwmonTemp& b) { return a.number < b.number; });
  return temps;
}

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
  return label == input ? QString() : firstLine(label);
}

QStringList oneWireThermometers(const QString& root) {
  const QDir dir(root + QStringLiteral("/bus/w1/devices"));
  QStringList ids;
  for (const QString& id : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
    if (!oneWireChip(id).isEmpty()) ids.append(id);
  ids.sort();
  return ids;
}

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
      if (path_.empty()) return SensorResult::failed(readfailure::MissingFile);
    }
    SmallFile file;
    SensorResult result = file.read(path_.c_str()) ? millidegreesReading(file.view())
                                                   : SensorResult::failed(readfailure::fromErrno(file.error));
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
    SensorResult result = got >= 0
                              ? millidegreesReading(std::string_view(text, static_cast<std::size_t>(got)))
                              : SensorResult::failed(readfailure::fromErrno(errno));
    if (!result.ok()) {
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

class DeadlineSource final : public TemperatureSource {
 public:
  DeadlineSource(std::shared_ptr<FileThermometer> thermometer, std::chrono::milliseconds deadline)
      : thermometer_(std::move(thermometer)), deadline_(deadline) {}

  SensorResult read(const ConversionWait&) override {
    // The call keeps the thermometer alive should it outlive this source.
    if (auto result = call_.run([thermometer = thermometer_] { return thermometer->readNow(); }, deadline_))
      return std::move(*result);
    thermometer_->restart();
    return SensorResult::failed(readfailure::TimeOut);
  }
  // Nothing stays open between readings; the next one is a new start.
  void close() override { thermometer_->restart(); }

 private:
  std::shared_ptr<FileThermometer> thermometer_;
  std::chrono::milliseconds deadline_;
  BlockingCall<SensorResult> call_;
};

class FileSource final : public TemperatureSource {
 public:
  FileSource(std::shared_ptr<FileThermometer> thermometer, std::chrono::milliseconds deadline)
      : thermometer_(std::move(thermometer)), deadline_(deadline) {}

  SensorResult read(const ConversionWait&) override { return thermometer_->readAgain(); }
  // The next reading is a new start, on a file opened afresh.
  void close() override {
    thermometer_->restart();
    thermometer_->letGo();
  }
  std::chrono::milliseconds deadline() const override { return deadline_; }

 private:
  std::shared_ptr<FileThermometer> thermometer_;
  std::chrono::milliseconds deadline_;
};

}  // namespace

std::unique_ptr<TemperatureSource> fileSource(std::shared_ptr<FileThermometer> thermometer,
                                              std::chrono::milliseconds deadline) {
  return std::make_unique<FileSource>(std::move(thermometer), deadline);
}

std::shared_ptr<FileThermometer> hwmonThermometer(QString root, HwmonChoice choice) {
  return std::make_shared<HwmonThermometer>(std::move(root), std::move(choice));
}

std::shared_ptr<FileThermometer> oneWireThermometer(QString root, QString id) {
  return std::make_shared<OneWireThermometer>(root, id);
}

std::unique_ptr<TemperatureSource> withDeadline(std::shared_ptr<FileThermometer> thermometer,
                                                std::chrono::milliseconds deadline) {
  return std::make_unique<DeadlineSource>(std::move(thermometer), deadline);
}
