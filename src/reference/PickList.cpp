/*
 * Implements PickList's reports. A left-button release on the current line, or a key press that
 * moves to another line, emits picked, and it does so only after the base class has handled the
 * event. text and setText use " " to mean that no line is selected.
 */
#include "reference/PickList.h"

#include <QKeyEvent>
#include <QMouseEvent>

QString PickList::text() const {
  const QListWidgetItem* item = currentRow() >= 0 ? currentItem() : nullptr;
  return item && item->isSelected() ? item->text() : QStringLiteral(" ");
}

void PickList::setText(const QString& text) {
  const QList<QListWidgetItem*> found = findItems(text, Qt::MatchExactly);
  if (!found.isEmpty()) {
    setCurrentItem(found.first());
    return;
  }
  clearSelection();
  setCurrentRow(-1);
}

void PickList::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  // The base press has already made the clicked line current. A release over a different line, or
  // over empty space, reports nothing.
  if (index.isValid() && index.row() == currentRow()) emit picked(index.row());
}

void PickList::keyPressEvent(QKeyEvent* event) {
  const int before = currentRow();
  QListWidget::keyPressEvent(event);
  // Comparing the row before and after the key means that keys which leave the row unchanged, or
  // leave no row current, report nothing.
  if (currentRow() >= 0 && currentRow() != before) emit picked(currentRow());
}
