#include "alarm/KeyFilters.h"

#include <QKeyEvent>
#include <QLineEdit>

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

bool TypedKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return false;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return false;
    default:
      break;
  }
  if (key->text().isEmpty()) return false;
  const QChar typed = key->text().at(0);
  auto* box = qobject_cast<QLineEdit*>(watched);
  const QString current = box ? box->text() : QString();
  const bool accepted =
      rule_ == Rule::Threshold ? keyrules::thresholdAccepts(current, typed) : keyrules::delayAccepts(typed);
  return !accepted;
}
