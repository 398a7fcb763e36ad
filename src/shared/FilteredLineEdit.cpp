#include "shared/FilteredLineEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {
bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }
}  // namespace

FilteredLineEdit::FilteredLineEdit(QWidget* parent) : FilteredLineEdit(QString(), parent) {}

FilteredLineEdit::FilteredLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  // A drop would pass neither the filter nor the length limit.
  setAcceptDrops(false);
}

QString FilteredLineEdit::admit(const QString& text) const {
  const QString current = this->text();
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int end = hasSelectedText() ? selectionEnd() : start;
  const QString before = current.left(start);
  const QString after = current.mid(end);
  QString admitted;
  for (QChar c : text) {
    if (isControl(c)) continue;  // never entered as text
    // A key is judged against the whole text as it stands when it is typed:
    // the first against the box as it is, each later one against the text
    // the admitted keys before it have made.
    const QString judged = admitted.isEmpty() ? current : before + admitted + after;
    if (filter_ && !filter_(judged, c)) continue;
    admitted += c;
  }
  // The filter may set the limit, so it is read afterwards.
  const int room = roomLeft();
  if (room >= 0 && admitted.size() > room) admitted.truncate(room);
  return admitted;
}

int FilteredLineEdit::roomLeft() const {
  const int kept = int(text().size() - selectedText().size());
  const int limit = limit_ ? limit_() : 0;
  if (limit <= 0) return std::max(0, maxLength() - kept);
  // A longer text the program wrote is never cut: it may shrink, not grow.
  return std::max(0, std::max(limit, int(text().size())) - kept);
}

void FilteredLineEdit::pasteFiltered(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString admitted = admit(QGuiApplication::clipboard()->text(mode));
  if (!admitted.isEmpty()) insert(admitted);
}

void FilteredLineEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    if (!filter_ || filter_(text(), QChar(PasteKey))) pasteFiltered();
    return;
  }
  const QString typed = event->text();
  if (typed == QStringLiteral("\b")) {
    if (filter_ && !filter_(text(), QChar(u'\b'))) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  // Keys that type nothing (arrows, Delete) and the editing controls (copy,
  // cut, select all, undo, Enter, Escape) work as in any text box.
  if (typed.isEmpty() || std::all_of(typed.begin(), typed.end(), isControl)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QString admitted = admit(typed);
  if (admitted == typed) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (!admitted.isEmpty()) insert(admitted);
  event->accept();
}

void FilteredLineEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  const QString admitted = commit.isEmpty() ? commit : admit(commit);
  if (admitted == commit) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  filtered.setCommitString(admitted, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
}

void FilteredLineEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the X11 selection.
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
      !isReadOnly()) {
    deselect();
    pasteFiltered(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

QMenu* FilteredLineEdit::createContextMenu() {
  QMenu* menu = createStandardContextMenu();
  // The Paste entry is the one wired to QLineEdit::paste; its caption is translated.
  for (QAction* action : menu->actions()) {
    const bool wired = disconnect(action, &QAction::triggered, this, &QLineEdit::paste) ||
                       disconnect(action, SIGNAL(triggered()), this, SLOT(paste()));
    if (!wired) continue;
    action->setObjectName(QStringLiteral("edit-paste"));
    connect(action, &QAction::triggered, this, [this] { pasteFiltered(); });
  }
  return menu;
}

void FilteredLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
