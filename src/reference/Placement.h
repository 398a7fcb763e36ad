#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace reference {

// Design positions are in twips, 15 to a pixel.
constexpr int twipsToPixels(int twips) { return (twips + 7) / 15; }

// The top-left corner that centres a window of size `frame` horizontally on
// `screen`, `top` pixels below the screen's top edge.
QPoint centredHorizontally(const QRect& screen, const QSize& frame, int top);

// The screen a new window opens on: the one under the mouse, else the primary.
QRect openingScreen();

}  // namespace reference
