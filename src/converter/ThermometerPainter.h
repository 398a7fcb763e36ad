#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "converter/ThermometerScale.h"

class QPainter;

namespace converter {

inline const QColor mercuryColour{178, 24, 0};

// The small serif face of the scale labels.
QFont thermometerLabelFont();

// A point in the picture's user units (x -1..1, y -1.15..0.33) in pixels of a
// picture of `size`.
QPointF toPixels(const QSizeF& size, double x, double y);

// The inverse: pixels of a picture of `size` in user units.
QPointF toUserUnits(const QSizeF& size, const QPointF& pixel);

// Paints the background picture, then, when there is a scale, the mercury
// column and every label with its top-left corner at the label's position.
void paintThermometer(QPainter& painter, const QSizeF& size, const QPixmap& picture,
                      const std::optional<ThermometerScale>& scale);

}  // namespace converter
