#include "app/frmTaskBar.h"

#include <QEvent>
#include <QIcon>
#include <QWindowStateChangeEvent>

#include "shared/ResourceImages.h"

frmTaskBar::frmTaskBar(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmTaskBar"));
  resize(160, 40);
}

void frmTaskBar::load() {
  setWindowIcon(resourceIcon(QStringLiteral(":/icons/THERMOMETERSMALL")));
  setWindowState(Qt::WindowMinimized);
  // 90000 / 15 is 6000 pixels to the right; the vertical position is kept.
  move(90000 / 15, y());
}

void frmTaskBar::showInTaskBar() {
  // Minimised is ORed in, so any other state flags the window has are kept.
  setWindowState(windowState() | Qt::WindowMinimized);
  show();
}

void frmTaskBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // The base class sees the event first; the signal fires only on a change from minimised to not
  // minimised.
  if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) emit restored();
}

QString taskBarCaption(const QString& value, bool fahrenheit, const QString& title) {
  QString caption = value + QChar(0x00B0) + (fahrenheit ? u'F' : u'C');
  if (!title.isEmpty()) caption += u' ' + title;
  return caption;
}
