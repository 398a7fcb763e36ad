#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "converter/Conversion.h"

namespace converter {

// The four kinds of scale. Each spans one decade, from 0 to a power of ten
// (or a negative power of ten), or from the negative of either up to 0.
enum class ScaleRange { PositiveInteger, PositiveDecimal, NegativeDecimal, NegativeInteger };

// value >= 1, else >= 0, else <= -1, else between -1 and 0.
ScaleRange scaleRangeFor(float value);

bool isIntegerRange(ScaleRange range);

// Digits of the integer part of the value rounded down (50 -> 2, -150.5 -> 3).
int16_t scaleDigitsFor(float value);

// Zeros right after the decimal point in the plain text of the value
// (.05 -> 1); 0 when that text has no point (0, or the exponent form).
int16_t decimalZerosFor(float value);

// The scale in use: its kind and the one parameter that kind reads
// (ScaleDigits for the integer kinds, DecimalZeros for the decimal ones).
struct ScaleParameters {
  ScaleRange range = ScaleRange::PositiveInteger;
  int16_t scaleDigits = 0;
  int16_t decimalZeros = 0;
};

// Parameters for showing `value` on a freshly chosen scale.
ScaleParameters scaleParametersFor(float value);

// Height of the mercury top for `value` on the scale, in the picture's user
// units (0 is the bottom of the scale, -1 its top).
float mercuryTopFor(const ScaleParameters& scale, float value);

// The temperature at height `y` of the scale (the inverse of mercuryTopFor);
// nothing when it does not fit a Single.
std::optional<float> valueAtHeight(const ScaleParameters& scale, float y);

// One printed label: its top-left corner in user units and its text.
struct ScaleLabel {
  double x = 0.0;
  double y = 0.0;
  QString text;
  bool operator==(const ScaleLabel&) const = default;
};

// Everything drawn on the thermometer over its background picture.
struct ThermometerScale {
  float mercuryTop = 0.0f;
  QList<ScaleLabel> left;   // the "from" unit
  QList<ScaleLabel> right;  // the converted unit
};

// The mercury up to `mercuryTop` and both scales' labels for the given scale
// and direction.
ThermometerScale thermometerScale(Direction direction, const ScaleParameters& scale, float mercuryTop);

// Geometry shared by the computation and the painting.
namespace geometry {
inline constexpr double left = -1.0;  // user x of the picture's left edge
inline constexpr double top = -1.15;  // user y of its top edge
inline constexpr double width = 2.0;
inline constexpr double height = 1.48;
inline constexpr double mercuryLeft = -0.07;  // the column spans x = -0.07 .. 0
inline constexpr double mercuryRight = 0.0;
inline constexpr double labelRaise = 0.018;  // labels sit this far above their tick
inline constexpr double rightLabelX = 0.1;
}  // namespace geometry

}  // namespace converter
