#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QSize>

// One rounded rectangle of the panel's outline: its pixels run from the top
// left of `rect` to just before its right and bottom edges, and each corner
// is a quarter of an ellipse of `corner` width and height.
struct RoundedRect {
  QRect rect;
  QSize corner;
  bool operator==(const RoundedRect&) const = default;
};

// The main panel's outline: the body and the tab on top that carries the
// three image buttons.
struct WindowRegion {
  RoundedRect body;
  RoundedRect tab;

  // The pixels whose centres lie inside the outline, for the window's mask.
  QRegion region() const;
  // The same outline as a smooth path, for painting its edge.
  QPainterPath outline() const;
  bool operator==(const WindowRegion&) const = default;
};

// The outline at a scale and offset, for a screen of the given twips per
// pixel: the design values are pixels at 15 twips per pixel, so 12 twips per
// pixel grows them by 1.25. Corners scale without the offset.
WindowRegion BuildWindowRegion(float scaleX, float scaleY, float offsetX, float offsetY,
                               float twipsPerPixelX = 15.0f, float twipsPerPixelY = 15.0f);
