#pragma once

#include <QListWidget>

// A list box that reports each pick of a line by the user: a mouse click on a
// line (also the line already selected) or a keyboard move to another line.
// Changes made by the program report nothing, and the report comes after the
// list has finished its own handling, so a handler may refill the list.
class PickList : public QListWidget {
  Q_OBJECT
 public:
  using QListWidget::QListWidget;

  // The text of the selected line; " " when none is selected.
  QString text() const;
  // Selects the line with this text, or none when no line has it.
  void setText(const QString& text);

 signals:
  void picked(int row);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
