#include "shared/LeadingNumber.h"

#include <QByteArray>
#include <charconv>

namespace {

struct Scan {
  QByteArray ascii;  // sign, digits and "." as from_chars reads them
  bool digit = false;
};

bool isMinus(QChar c, const QLocale& locale) {
  return c == u'-' || c == QChar(0x2212) || locale.negativeSign().contains(c);
}

Scan scan(QStringView text, const QLocale& locale, bool alsoPoint) {
  const QString localePoint = locale.decimalPoint();
  const QChar mark = localePoint.size() == 1 ? localePoint.front() : QChar(u'.');
  Scan s;
  qsizetype i = 0;
  const qsizetype n = text.size();
  // Blanks, and the direction marks that right-to-left locales put before a sign.
  while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == QChar(0x200E) ||
                   text[i] == QChar(0x200F) || text[i] == QChar(0x061C)))
    ++i;
  if (i < n && isMinus(text[i], locale)) {
    s.ascii.append('-');
    ++i;
  } else if (i < n && text[i] == u'+') {
    ++i;
  }
  QChar point;  // the mark seen first; the other one ends the number
  for (; i < n; ++i) {
    const QChar c = text[i];
    const int d = c.digitValue();
    if (d >= 0 && d <= 9 && c.category() == QChar::Number_DecimalDigit) {
      s.ascii.append(char('0' + d));
      s.digit = true;
    } else if (point.isNull() && (c == mark || (alsoPoint && c == u'.'))) {
      point = c;
      s.ascii.append('.');
    } else {
      break;
    }
  }
  return s;
}

}  // namespace

double leadingNumber(QStringView text, const QLocale& locale, bool alsoPoint) {
  const Scan s = scan(text, locale, alsoPoint);
  if (!s.digit) return 0.0;
  // from_chars always reads "." as the decimal point, whatever the C locale.
  double value = 0.0;
  std::from_chars(s.ascii.constData(), s.ascii.constData() + s.ascii.size(), value);
  return value;
}

double leadingNumber(QStringView text) { return leadingNumber(text, QLocale::c()); }

bool startsWithNumber(QStringView text, const QLocale& locale, bool alsoPoint) {
  return scan(text, locale, alsoPoint).digit;
}
