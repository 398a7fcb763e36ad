/*
 * Places new windows: finds the screen under the mouse (falling back to the primary screen, then
 * to an empty rectangle) and computes a horizontally centred top-left corner.
 */
#include "reference/Placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace reference {

QPoint centredHorizontally(const QRect& screen, const QSize& frame, int top) {
  return {screen.left() + (screen.width() - frame.width()) / 2, screen.top() + top};
}

QRect openingScreen() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

}  // namespace reference
