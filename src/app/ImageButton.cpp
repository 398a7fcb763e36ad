#include "app/ImageButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
  // Reached with Tab, but a click leaves the focus where the user typed.
  setFocusPolicy(Qt::TabFocus);
  // click() and the accessible press action (which clicks) press and release
  // at once; the mouse and the keys never go through click().
  connect(this, &QAbstractButton::clicked, this, [this] {
    press();
    release();
  });
}

void ImageButton::setPixmap(const QPixmap& pixmap) {
  pixmap_ = pixmap;
  update();
}

QSize ImageButton::sizeHint() const {
  return pixmap_.isNull() ? QSize(19, 17) : pixmap_.deviceIndependentSize().toSize();
}

void ImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!pixmap_.isNull()) painter.drawPixmap(0, 0, pixmap_);
  // The style's focus frame is faint or missing on a bitmap, and some styles
  // draw it only after a Tab: a black and a white ring show on any picture.
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

void ImageButton::press(bool byKey) {
  if (held_) return;
  held_ = true;
  byKey_ = byKey;
  emit faceDown();
}

void ImageButton::release() {
  if (!held_) return;
  held_ = false;
  emit faceUp();
}

void ImageButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  press();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Only the last button up ends the press, as a second button may be down.
  if (event->buttons() == Qt::NoButton) release();
}

void ImageButton::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void ImageButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      if (!event->isAutoRepeat()) press(true);
      break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
      if (!event->isAutoRepeat()) {
        press();
        release();
      }
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void ImageButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    event->accept();
    release();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void ImageButton::focusOutEvent(QFocusEvent* event) {
  // Space held while the focus leaves: the press completes, as a mouse press
  // released off the button does. A mouse press keeps its grab and ends on
  // its own release.
  if (byKey_) release();
  QAbstractButton::focusOutEvent(event);
}
