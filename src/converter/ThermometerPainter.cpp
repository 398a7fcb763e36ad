/*
 * Draws the thermometer: maps between user units and pixels by linear scaling over the geometry's
 * extent, then paints the background, the mercury column and both sides' labels in a serif font
 * fixed in pixels.
 */
#include "converter/ThermometerPainter.h"

#include <QFontMetricsF>
#include <QPainter>

namespace converter {

QFont thermometerLabelFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")});
  font.setStyleHint(QFont::Serif);
  // 6 points on a 96 dpi screen, fixed in pixels so the label widths match
  // the x positions of the scales whatever the screen's resolution.
  font.setPixelSize(8);
  return font;
}

// The left edge x -1 maps to pixel 0 and x 1 to the full width; y -1.15 maps to 0 and 0.33 to the
// height, so user y 0 lies 1.15/1.48 of the way down.
QPointF toPixels(const QSizeF& size, double x, double y) {
  return {(x - geometry::left) / geometry::width * size.width(),
          (y - geometry::top) / geometry::height * size.height()};
}

QPointF toUserUnits(const QSizeF& size, const QPointF& pixel) {
  return {geometry::left + pixel.x() / size.width() * geometry::width,
          geometry::top + pixel.y() / size.height() * geometry::height};
}

void paintThermometer(QPainter& painter, const QSizeF& size, const QPixmap& picture,
                      const std::optional<ThermometerScale>& scale) {
  if (!picture.isNull()) painter.drawPixmap(QPointF(0, 0), picture);
  if (!scale) return;

  const QRectF column(toPixels(size, geometry::mercuryLeft, scale->mercuryTop),
                      toPixels(size, geometry::mercuryRight, 0.0));
  // normalized() keeps the rectangle valid whichever corner is higher.
  painter.fillRect(column.normalized(), mercuryColour);

  const QFont font = thermometerLabelFont();
  painter.setFont(font);
  painter.setPen(Qt::black);
  const double ascent = QFontMetricsF(font, painter.device()).ascent();
  for (const QList<ScaleLabel>* side : {&scale->left, &scale->right})
    for (const ScaleLabel& label : *side) {
      const QPointF corner = toPixels(size, label.x, label.y);
      // drawText puts the baseline at the point, so the ascent is added to bring the label's top
      // to its position.
      painter.drawText(QPointF(corner.x(), corner.y() + ascent), label.text);
    }
}

}  // namespace converter
