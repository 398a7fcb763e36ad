#include "shared/Formatting.h"

#include <QLocale>

namespace fmt {

namespace {
// A negative zero after rounding would print as "-0.00".
double unsignedZero(double value, int places) {
  const QString probe = QString::number(value, 'f', places);
  bool allZero = true;
  for (QChar c : probe)
    if (c.isDigit() && c != u'0') allZero = false;
  return allZero ? 0.0 : value;
}
}  // namespace

QString grouped(double value, int places) {
  return QLocale().toString(unsignedZero(value, places), 'f', places);
}

QString fixed(double value, int places) {
  QLocale locale = QLocale();
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return locale.toString(unsignedZero(value, places), 'f', places);
}

QString dayStamp(const QDate& date) { return date.toString(QStringLiteral("dd-MM-yy")); }

QString timeStamp(const QTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

QString shortDate(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

QString generalDateTime(const QDateTime& dateTime) {
  return QLocale().toString(dateTime, QLocale::ShortFormat);
}

}  // namespace fmt
