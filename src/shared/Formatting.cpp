/*
 * Formats numbers and dates through the default QLocale, then rewrites the result with ASCII
 * digits and an ASCII minus. Numbers are rounded as decimal digits first, so the locale only has
 * to print an already rounded double, not round it again.
 */
#include "shared/Formatting.h"

#include <QLocale>
#include <cmath>

#include "shared/DecimalDigits.h"

namespace fmt {

QString asciiDigits(const QString& localeText) {
  // The locale's minus may carry a direction mark (U+061C, U+200E) or be U+2212.
  QString text = localeText;
  const QString minus = QLocale().negativeSign();
  if (minus != QStringLiteral("-") && text.startsWith(minus)) text.replace(0, minus.size(), u'-');
  QString out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    const int digit = QChar::digitValue(c);
    // Only non-ASCII digits are replaced: an Arabic-Indic five becomes '5', and ASCII characters
    // pass through as they are.
    if (digit >= 0 && c > 0x7F)
      out += QChar(u'0' + digit);
    else
      out += QString::fromUcs4(&c, 1);
  }
  return out;
}

namespace {

// A result of zero is never negative, so nothing prints as "-0.00".
template <typename T>
double roundedForDisplay(T value, int places) {
  if (!std::isfinite(value)) return double(value);
  // Example: 32.045f reads as "32045" with exponent 1 and rounds to 32.05 at two places, although
  // its binary value lies below 32.045.
  return toDouble(roundedToPlaces(shortestDigits(value), places));
}

QString groupedText(double rounded, int places) {
  return asciiDigits(QLocale().toString(rounded, 'f', places));
}

QString fixedText(double rounded, int places) {
  QLocale locale = QLocale();
  // Only the grouping is turned off; the decimal separator stays the locale's.
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return asciiDigits(locale.toString(rounded, 'f', places));
}

}  // namespace

double rounded(double value, int places) { return roundedForDisplay(value, places); }
QString grouped(float value, int places) { return groupedText(roundedForDisplay(value, places), places); }
QString grouped(double value, int places) { return groupedText(roundedForDisplay(value, places), places); }
QString fixed(float value, int places) { return fixedText(roundedForDisplay(value, places), places); }
QString fixed(double value, int places) { return fixedText(roundedForDisplay(value, places), places); }

QString dayStamp(const QDate& date) { return date.toString(QStringLiteral("dd-MM-yy")); }

QString timeStamp(const QTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

QString shortDate(const QDate& date) { return asciiDigits(QLocale().toString(date, QLocale::ShortFormat)); }

QString generalDateTime(const QDateTime& dateTime) {
  // The locale's short date and time, with the seconds that its short time lacks.
  const QLocale locale;
  QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  if (!timeFormat.contains(QLatin1String("ss")))
    timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
  return asciiDigits(locale.toString(dateTime.date(), QLocale::ShortFormat) + u' ' +
                     locale.toString(dateTime.time(), timeFormat));
}

}  // namespace fmt
