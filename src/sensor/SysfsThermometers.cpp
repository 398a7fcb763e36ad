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
#include "sensor/SysfsFiles.h"

QString sysfsRoot() {
  const QString root = qEnvironmentVariable("OSTRELA_SYSFS_ROOT");
  return root.isEmpty() ? QStringLiteral("/sys") : root;
}

namespace sysfsfiles {

std::string_view trimmedText(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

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

}  // namespace sysfsfiles

using namespace sysfsfiles;

std::optional<long> parseMillidegrees(std::string_view text) {
  text = trimmedText(text);
  if (text.empty()) return std::nullopt;
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

SensorResult millidegreesReading(std::string_view text) {
  if (const auto milli = parseMillidegrees(text))
    return SensorResult::of(static_cast<double>(*milli) / 1000.0);
  // A whole number too long for a long is still a number, just not a temperature.
  const std::string_view number = trimmedText(text);
  const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
  if (!digits.empty() &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return SensorResult::failed(readfailure::Implausible);
  return SensorResult::failed(readfailure::unparsable(text));
}

namespace {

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

std::unique_ptr<TemperatureSource> withDeadline(std::shared_ptr<FileThermometer> thermometer,
                                                std::chrono::milliseconds deadline) {
  return std::make_unique<DeadlineSource>(std::move(thermometer), deadline);
}
