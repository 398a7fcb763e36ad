#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <concepts>

// Number and date texts in the regional formats of the default QLocale (the
// system locale unless a test pins another), always with ASCII digits and the
// ASCII minus: the program reads its own texts back, and locales with digits of
// their own (Arabic, Persian, Bengali, ...) would otherwise write what no reader takes.
namespace fmt {

// A text the default locale wrote, with its digits made ASCII and its minus "-";
// separators and everything else stay as the locale has them.
QString asciiDigits(const QString& localeText);

// Exactly `places` decimals with the locale's digit grouping: 1000 -> "1,000.00".
// Halves round away from zero as the value reads in decimal: a Single by its
// own shortest digits, a Double by its shortest digits (at most fifteen).
QString grouped(float value, int places);
QString grouped(double value, int places);

// Exactly `places` decimals, at least one integer digit, no grouping ("#0.00"),
// rounded as grouped() rounds.
QString fixed(float value, int places);
QString fixed(double value, int places);

// The value those texts show, as a number: what a comparison with the shown
// value must use, whatever the locale writes.
double rounded(double value, int places);

// Whole numbers are exact in either type; they take the Double form.
template <std::integral T>
QString grouped(T value, int places) {
  return grouped(double(value), places);
}
template <std::integral T>
QString fixed(T value, int places) {
  return fixed(double(value), places);
}

// "dd-mm-yy", as used in log file names and for the day change.
QString dayStamp(const QDate& date);

// "hh:mm:ss", 24-hour.
QString timeStamp(const QTime& time);

// The locale's short date.
QString shortDate(const QDate& date);

// The locale's general date and time, to the second.
QString generalDateTime(const QDateTime& dateTime);

}  // namespace fmt
