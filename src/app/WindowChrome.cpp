#include "app/WindowChrome.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "app/ImageButton.h"

namespace {
// The rim colour drawn into the panel's background picture.
const QColor edgeColour(150, 96, 40);
}  // namespace

WindowChrome::WindowChrome(QWidget& window) : QObject(&window), window_(window) {
  window_.installEventFilter(this);
}

void WindowChrome::setRegion(const WindowRegion& region) {
  region_ = region;
  hasRegion_ = true;
  // The mask is in the same device-independent pixels as the controls, so
  // at any device pixel ratio it cuts where they are drawn.
  window_.setMask(region_.region());
}

void WindowChrome::freeRegion() {
  region_ = {};
  hasRegion_ = false;
}

void WindowChrome::paintEdge(QPainter& painter) const {
  if (!hasRegion_) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  // Half the pen lies outside and is cut by the mask: what stays is a one
  // pixel rim that covers the mask's steps.
  painter.setPen(QPen(edgeColour, 2.0));
  painter.drawPath(region_.outline());
  painter.restore();
}

void WindowChrome::addImageButton(ImageButton* button, QLabel* downFace, QLabel* upStore,
                                  std::function<void()> action) {
  connect(button, &ImageButton::faceDown, this, [button, downFace, upStore] {
    upStore->setPixmap(button->pixmap());
    button->setPixmap(downFace->pixmap());
  });
  connect(button, &ImageButton::faceUp, this, [button, upStore, action = std::move(action)] {
    button->setPixmap(upStore->pixmap());
    if (action) action();
  });
}

bool WindowChrome::onBackground(const QPoint& pos) const {
  // Presses on controls that do not take them (labels, frames) arrive here
  // too; only the bare panel moves the window.
  return window_.rect().contains(pos) && window_.childAt(pos) == nullptr;
}

bool WindowChrome::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (following_ || !onBackground(mouse->position().toPoint())) return false;
      // Window managers tie their move to the left button: started with
      // another, it never ends or never starts.
      QWindow* handle = window_.windowHandle();
      if (mouse->button() == Qt::LeftButton && handle && handle->startSystemMove()) return true;
      // Any other button, or no window manager to move it: the window
      // follows the mouse until the last button is up.
      following_ = true;
      grabOffset_ = mouse->globalPosition().toPoint() - window_.pos();
      return true;
    }
    case QEvent::MouseMove:
      if (!following_) return false;
      window_.move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grabOffset_);
      return true;
    case QEvent::MouseButtonRelease:
      if (!following_) return false;
      if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) following_ = false;
      return true;
    default:
      return false;
  }
}
