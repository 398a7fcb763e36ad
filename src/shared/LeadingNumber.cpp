#include "shared/LeadingNumber.h"

#include <QByteArray>
#include <charconv>

double leadingNumber(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  QByteArray digits;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) digits.append(char(text[i++].unicode()));
  bool seenPoint = false;
  bool seenDigit = false;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      digits.append(char(c.unicode()));
      seenDigit = true;
    } else if (c == u'.' && !seenPoint) {
      digits.append('.');
      seenPoint = true;
    } else {
      break;
    }
  }
  if (!seenDigit) return 0.0;
  // from_chars always reads "." as the decimal point, whatever the C locale.
  const char* first = digits.constData();
  if (*first == '+') ++first;
  double value = 0.0;
  std::from_chars(first, digits.constData() + digits.size(), value);
  return value;
}
