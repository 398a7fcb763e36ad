#include "shared/LeadingNumber.h"

#include <QByteArray>
#include <cstdlib>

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
  return std::strtod(digits.constData(), nullptr);
}
