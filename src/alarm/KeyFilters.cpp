#include "alarm/KeyFilters.h"

#include "shared/LeadingNumber.h"

namespace keyrules {

namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isEditKey(QChar c) { return c == u'\b' || c == QChar(27) || c == u'\r' || c == u'\n'; }
}  // namespace

bool thresholdAccepts(const QString& text, QChar c) {
  if (isDigit(c) || isEditKey(c)) return true;
  if (text.contains(u'.')) return false;
  if (c == u'.') return true;
  return c == u'-' && leadingNumber(text) == 0.0 && !text.contains(u'-');
}

bool delayAccepts(QChar c) { return isDigit(c) || isEditKey(c); }

}  // namespace keyrules
