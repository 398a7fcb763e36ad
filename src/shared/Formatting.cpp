#include "shared/Formatting.h"

#include <QLocale>
#include <cmath>

namespace fmt {

namespace {

// Rounds half away from zero as the value reads in decimal (to 15 significant
// digits), not as it happens to be stored in binary: -54.75 °C is -66.55 °F
// and shows as -66.6 with one place, although the double is just below it.
// A result of zero is never negative, so nothing prints as "-0.00".
double roundedForDisplay(double value, int places) {
  if (!std::isfinite(value)) return value;
  const double scale = std::pow(10.0, places);
  const double scaled = QString::number(value * scale, 'g', 15).toDouble();
  if (!std::isfinite(scaled)) return value;
  const double rounded = std::round(scaled) / scale;
  return rounded == 0.0 ? 0.0 : rounded;
}

}  // namespace

QString grouped(double value, int places) {
  return QLocale().toString(roundedForDisplay(value, places), 'f', places);
}

QString fixed(double value, int places) {
  QLocale locale = QLocale();
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return locale.toString(roundedForDisplay(value, places), 'f', places);
}

QString dayStamp(const QDate& date) { return date.toString(QStringLiteral("dd-MM-yy")); }

QString timeStamp(const QTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

QString shortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

QString generalDateTime(const QDateTime& dateTime) {
  // The locale's short date and time, with the seconds that its short time lacks.
  const QLocale locale;
  QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  if (!timeFormat.contains(QLatin1String("ss"))) timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
  return locale.toString(dateTime.date(), QLocale::ShortFormat) + u' ' + locale.toString(dateTime.time(), timeFormat);
}

}  // namespace fmt
