/*
 * Builds the panel's window shape from two rounded rectangles given in design pixels, and offers
 * it both as a pixel mask and as a smooth path. BuildWindowRegion scales every edge through an
 * Axis for each direction and stores the rounded pixel results in a WindowRegion. region()
 * rasterises the body and the tab row by row and unites them. outline() adds the same two shapes
 * to painter paths and unites those. Because both forms read the same RoundedRect values, the mask
 * and the painted edge follow one geometry.
 */
#include "app/WindowRegion.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixel counts round to the nearest, halves to the even neighbour, as the
// window system's integer arguments receive them.
int pixels(float value) { return int(std::lrint(value)); }

// Scaled design pixels along one axis.
struct Axis {
  float scale;
  float offset;
  float twipsPerPixel;
  // Design pixels count at 15 twips each, so n = 100 at scale 1 on a 12-twip screen gives 125 plus
  // the offset before rounding.
  int at(int n) const { return pixels(float(n) * scale * 15.0f / twipsPerPixel + offset); }
  int size(int n) const { return pixels(float(n) * scale * 15.0f / twipsPerPixel); }
};

RoundedRect rounded(const Axis& x, const Axis& y, int left, int top, int right, int bottom, int cornerWidth,
                    int cornerHeight) {
  // The size comes from the difference of two rounded edges, not from a separately rounded width,
  // so an edge lands on the same pixel wherever the same coordinate is used.
  const QPoint topLeft(x.at(left), y.at(top));
  const QPoint bottomRight(x.at(right), y.at(bottom));
  return {QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())),
          QSize(x.size(cornerWidth), y.size(cornerHeight))};
}

// The rows of pixels whose centres lie inside the rounded rectangle.
QRegion rows(const RoundedRect& shape) {
  QRegion region;
  const QRect& r = shape.rect;
  if (r.isEmpty()) return region;
  const double left = r.x(), right = double(r.x()) + r.width();
  const double top = r.y(), bottom = double(r.y()) + r.height();
  // Radii are half the corner size, capped at half the rectangle so that opposite curves never
  // pass each other.
  const double rx = std::min(shape.corner.width() / 2.0, r.width() / 2.0);
  const double ry = std::min(shape.corner.height() / 2.0, r.height() / 2.0);
  for (int row = r.y(); row < r.y() + r.height(); ++row) {
    const double cy = row + 0.5;
    double inset = 0.0;
    if (ry > 0.0) {
      double d = 0.0;
      // d runs from 0 at the inner edge of a corner band to 1 at the rectangle's top or bottom;
      // rows outside both bands keep d = 0 and so have no inset.
      if (cy < top + ry)
        d = (top + ry - cy) / ry;
      else if (cy > bottom - ry)
        d = (cy - (bottom - ry)) / ry;
      // This is the ellipse equation: d = 1 insets the row by the full rx, and d = 0 gives no
      // inset.
      inset = rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - d * d)));
    }
    // A column counts when its centre, col + 0.5, lies within the inset span: left 0 and right 10
    // with no inset give first 0 and last 9, which is ten pixels.
    const int first = int(std::ceil(left + inset - 0.5));
    const int last = int(std::floor(right - inset - 0.5));
    // A row whose span holds no pixel centre adds nothing.
    if (last >= first) region += QRect(first, row, last - first + 1, 1);
  }
  return region;
}

void addRounded(QPainterPath& path, const RoundedRect& shape) {
  // addRoundedRect takes radii, so the halves here match the radii used in rows().
  path.addRoundedRect(QRectF(shape.rect), shape.corner.width() / 2.0, shape.corner.height() / 2.0);
}

}  // namespace

WindowRegion BuildWindowRegion(float scaleX, float scaleY, float offsetX, float offsetY, float twipsPerPixelX,
                               float twipsPerPixelY) {
  const Axis x{scaleX, offsetX, twipsPerPixelX};
  const Axis y{scaleY, offsetY, twipsPerPixelY};
  return {rounded(x, y, 1, 22, 209, 327, 48, 40), rounded(x, y, 64, 1, 150, 36, 20, 10)};
}

QRegion WindowRegion::region() const { return rows(body).united(rows(tab)); }

QPainterPath WindowRegion::outline() const {
  QPainterPath bodyPath;
  addRounded(bodyPath, body);
  QPainterPath tabPath;
  addRounded(tabPath, tab);
  return bodyPath.united(tabPath);
}
