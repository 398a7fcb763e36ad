#include "app/TaskBarWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

#if __has_include(<xcb/xcb.h>)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

#include "shared/ResourceImages.h"

namespace {

// How often, and how far apart, the window manager is asked whether it holds
// a newly shown task-bar window iconic, and for how many checks in a row it
// must: openbox sets a new window iconic and may show it a moment later.
constexpr int iconicChecks = 200;
constexpr int iconicCheckMs = 50;
constexpr int iconicChecksInARow = 20;

}  // namespace

TaskBarWindow::TaskBarWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmTaskBar"));
  // Asking for the focus when shown makes a window manager show it instead
  // of keeping it iconic.
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(160, 40);
}

void TaskBarWindow::load() {
  setWindowIcon(resourceIcon(QStringLiteral(":/icons/THERMOMETERSMALL")));
  setWindowState(Qt::WindowMinimized);
  move(90000 / 15, y());
}

void TaskBarWindow::showInTaskBar() {
  setWindowState(windowState() | Qt::WindowMinimized);
  if (isVisible()) return;
  show();
  // Until the window manager has held it iconic, the user cannot have
  // restored it: a manager may first show a window that asks to start
  // minimised, and report it normal.
  heldIconic_ = false;
  iconicInARow_ = 0;
  awaitIconic(iconicChecks);
}

TaskBarWindow::ManagerState TaskBarWindow::managerState() const {
#if __has_include(<xcb/xcb.h>)
  // Other platforms may offer an X11 connection too, but their windows are
  // not X windows.
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !windowHandle())
    return ManagerState::Unknown;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return ManagerState::Unknown;
  static const xcb_atom_t wmState = [connection] {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 8, "WM_STATE"), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }();
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, static_cast<xcb_window_t>(winId()), wmState, wmState, 0, 1),
      nullptr);
  ManagerState state = ManagerState::Other;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    const quint32 value = *static_cast<const quint32*>(xcb_get_property_value(reply));
    if (value == 1) state = ManagerState::Normal;  // the ICCCM's NormalState
    if (value == 3) state = ManagerState::Iconic;  // IconicState
  }
  std::free(reply);
  return state;
#else
  return ManagerState::Unknown;
#endif
}

void TaskBarWindow::awaitIconic(int checksLeft) {
  if (!isVisible() || heldIconic_) return;
  const ManagerState state = managerState();
  if (state == ManagerState::Unknown) {
    heldIconic_ = true;
    return;
  }
  iconicInARow_ = state == ManagerState::Iconic ? iconicInARow_ + 1 : 0;
  if (iconicInARow_ >= iconicChecksInARow) {
    heldIconic_ = true;
    return;
  }
  if (checksLeft > 0)
    QTimer::singleShot(iconicCheckMs, this, [this, checksLeft] { awaitIconic(checksLeft - 1); });
}

void TaskBarWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimised, a window is named by its icon text: screen readers and task
  // bars read the reading there.
  if (event->type() == QEvent::WindowTitleChange) setWindowIconText(windowTitle());
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (!(change->oldState() & Qt::WindowMinimized) || isMinimized()) return;
  if (!event->spontaneous() || heldIconic_) {
    emit restored();
    return;
  }
  // The manager showed it instead of keeping it iconic: back to the task bar.
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && !isMinimized()) setWindowState(windowState() | Qt::WindowMinimized);
  });
}
