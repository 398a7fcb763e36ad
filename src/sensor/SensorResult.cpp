#include "sensor/SensorResult.h"

#include <cerrno>
#include <cmath>
#include <system_error>

SensorResult SensorResult::of(double celsius) {
  // 1000 °C itself is still a reading; only beyond it is none.
  if (!std::isfinite(celsius) || celsius < -273.15 || celsius > 1000.0)
    return failed(readfailure::Implausible);
  return {celsius, {}};
}

namespace readfailure {

QString unparsable(std::string_view text) {
  // Enough to recognise what the file held, short enough for one journal line.
  constexpr qsizetype Longest = 20;
  QString shown;
  for (QChar c : QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed())
    if (c.category() != QChar::Other_Control) shown += c;
  if (shown.size() > Longest) shown = shown.left(Longest) + QStringLiteral("...");
  return QStringLiteral("unparsable value \"%1\"").arg(shown);
}

QString fromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return MissingFile;
    case EACCES:
    case EPERM:
      return PermissionDenied;
    case ENODEV:
    case ENXIO:
      return NoSuchDevice;
    case EIO:
    case EREMOTEIO:
      return BusError;
    case ETIMEDOUT:
      return TimeOut;
    default: {
      // The system's own words, lowercase like the others: "device or resource busy".
      QString text = QString::fromStdString(std::generic_category().message(error));
      if (!text.isEmpty()) text[0] = text[0].toLower();
      return text;
    }
  }
}

}  // namespace readfailure
