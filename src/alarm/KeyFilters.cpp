/*
 * Decides, key by key, what the threshold and delay boxes accept, using the box's whole current
 * text.
 */
#include "alarm/KeyFilters.h"

#include "shared/LeadingNumber.h"

namespace keyrules {

namespace {
bool isDigit(QChar c) { return c.category() == QChar::Number_DecimalDigit; }
bool isEditKey(QChar c) { return c == u'\b' || c == QChar(27) || c == u'\r' || c == u'\n'; }
// "." always marks the decimals; the locale's own mark does too ("21,5" in de_DE).
bool isDecimalMark(QChar c, const QLocale& locale) {
  const QString mark = locale.decimalPoint();
  return c == u'.' || (mark.size() == 1 && c == mark.front());
}
}  // namespace

bool thresholdAccepts(const QString& text, QChar c, const QLocale& locale) {
  if (isDigit(c) || isEditKey(c)) return true;
  // Once the text holds any decimal mark, neither a second mark nor a minus passes.
  for (const QChar t : text)
    if (isDecimalMark(t, locale)) return false;
  if (isDecimalMark(c, locale)) return true;
  // A minus passes only while leadingNumber reads the text as zero and no minus is present yet.
  return c == u'-' && leadingNumber(text, locale, true) == 0.0 && !text.contains(u'-');
}

bool delayAccepts(QChar c) { return isDigit(c) || isEditKey(c); }

}  // namespace keyrules
