#include "app/WindowChrome.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "app/ImageButton.h"

#if __has_include(<xcb/xcb.h>)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {
// The rim colour drawn into the panel's background picture.
const QColor edgeColour(150, 96, 40);
}  // namespace

WindowChrome::WindowChrome(QWidget& window)
    : QObject(&window),
      window_(window),
      compositing_(platformComposites()),
      systemMove_([](QWindow& handle) { return handle.startSystemMove(); }) {
  window_.installEventFilter(this);
}

bool WindowChrome::platformComposites() {
  const QString platform = QGuiApplication::platformName();
  // A Wayland compositor always composites, and there a mask shapes only
  // where input goes.
  if (platform == QLatin1String("wayland")) return true;
#if __has_include(<xcb/xcb.h>)
  if (platform != QLatin1String("xcb")) return false;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  // A compositing manager owns the selection _NET_WM_CM_S<screen>.
  QString display = qEnvironmentVariable("DISPLAY");
  const int colon = int(display.lastIndexOf(u':'));
  const int dot = int(display.indexOf(u'.', colon + 1));
  const int screen = dot > 0 ? display.mid(dot + 1).toInt() : 0;
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()),
      nullptr);
  bool owned = false;
  if (atom && atom->atom != XCB_ATOM_NONE) {
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
  }
  std::free(atom);
  return owned;
#else
  return false;
#endif
}

void WindowChrome::setRegion(const WindowRegion& region) {
  region_ = region;
  hasRegion_ = true;
  // The mask is in the same device-independent pixels as the controls, so
  // at any device pixel ratio it cuts where they are drawn.
  QRegion shape = region_.region();
  if (compositing_) {
    window_.setAttribute(Qt::WA_TranslucentBackground);
    // Room for the painted edge's smoothing all round the outline.
    shape = shape.united(shape.translated(1, 0))
                .united(shape.translated(-1, 0))
                .united(shape.translated(0, 1))
                .united(shape.translated(0, -1));
  }
  window_.setMask(shape);
}

void WindowChrome::freeRegion() {
  region_ = {};
  hasRegion_ = false;
}

void WindowChrome::paintFace(QPainter& painter, const QPixmap& background) const {
  if (!hasRegion_ || !compositing_) {
    if (!background.isNull()) painter.drawPixmap(0, 0, background);
    if (!hasRegion_) return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (compositing_) {
    // Nothing but the outline is painted; its edge blends with what lies
    // behind the window.
    painter.setPen(Qt::NoPen);
    painter.setBrush(background.isNull() ? QBrush(window_.palette().window()) : QBrush(background));
    painter.drawPath(region_.outline());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(edgeColour, 1.5));
  } else {
    // Half the pen lies outside and is cut by the mask: what stays is a one
    // pixel rim that covers the mask's steps.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(edgeColour, 2.0));
  }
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

void WindowChrome::startMove(Qt::MouseButton button, const QPoint& globalPos) {
  pressedButton_ = Qt::NoButton;
  // X11 window managers tie their move to the left button: started with
  // another, it never ends or never starts. A Wayland client cannot place
  // its own window, so there the compositor moves it with any button.
  const bool systemMoves =
      button == Qt::LeftButton || QGuiApplication::platformName() == QLatin1String("wayland");
  // The spot pressed comes under the pointer first: the window system's move
  // keeps the window where it is against the pointer as it starts.
  grabOffset_ = pressGlobal_ - window_.pos();
  window_.move(globalPos - grabOffset_);
  QWindow* handle = window_.windowHandle();
  if (systemMoves && handle && systemMove_ && systemMove_(*handle)) return;
  // No window system move: the window follows the mouse until the last
  // button is up.
  following_ = true;
}

bool WindowChrome::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (following_ || pressedButton_ != Qt::NoButton || !onBackground(mouse->position().toPoint()))
        return false;
      // Nothing moves yet: a click, however short, must never start a move
      // that the window manager could leave running after the release.
      pressedButton_ = mouse->button();
      pressGlobal_ = mouse->globalPosition().toPoint();
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint global = mouse->globalPosition().toPoint();
      if (following_) {
        window_.move(global - grabOffset_);
        return true;
      }
      if (pressedButton_ == Qt::NoButton) return false;
      if (!(mouse->buttons() & pressedButton_)) {
        pressedButton_ = Qt::NoButton;  // its release went elsewhere
        return false;
      }
      if ((global - pressGlobal_).manhattanLength() >= QApplication::startDragDistance())
        startMove(pressedButton_, global);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (pressedButton_ != Qt::NoButton && mouse->button() == pressedButton_) {
        pressedButton_ = Qt::NoButton;
        return true;
      }
      if (!following_) return false;
      if (mouse->buttons() == Qt::NoButton) following_ = false;
      return true;
    }
    default:
      return false;
  }
}
