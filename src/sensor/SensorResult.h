#pragma once

#include <QMetaType>
#include <QString>
#include <optional>
#include <string_view>

// What one reading gave: a temperature in °C, or why there is none.
struct SensorResult {
  std::optional<double> celsius;
  QString why;  // short and lowercase, such as "missing file"; empty with a temperature

  bool ok() const { return celsius.has_value(); }
  bool operator==(const SensorResult&) const = default;

  // A temperature, unless no thermometer can mean it: below absolute zero,
  // above 1000 °C or not a number ("implausible value").
  static SensorResult of(double celsius);
  static SensorResult failed(QString why) { return {std::nullopt, std::move(why)}; }
};
Q_DECLARE_METATYPE(SensorResult)

// The reasons, as the journal and `--once` print them after "can't read".
namespace readfailure {
inline const QString MissingFile = QStringLiteral("missing file");
inline const QString PermissionDenied = QStringLiteral("permission denied");
inline const QString CrcError = QStringLiteral("CRC error");
inline const QString TimeOut = QStringLiteral("time-out");
inline const QString Implausible = QStringLiteral("implausible value");
inline const QString PowerOnValue = QStringLiteral("power-on value");
inline const QString BusError = QStringLiteral("bus error");
inline const QString NoSuchDevice = QStringLiteral("no such device");

// `unparsable value "TEXT"`: the text trimmed, without control characters and cut short.
QString unparsable(std::string_view text);
// The reason for a failed open or read of a file or device, by its errno.
QString fromErrno(int error);
}  // namespace readfailure
