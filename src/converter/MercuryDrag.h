#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>

#include "converter/Conversion.h"
#include "converter/ThermometerScale.h"

namespace converter {

// What one mouse move over the thermometer does while the mercury may be
// dragged.
struct DragStep {
  enum class Kind {
    Ignore,       // no drag, a height off the scale, or no direction
    RefuseEntry,  // the entry box holds no number: tell the user, end the drag
    Redraw,       // redraw on the scale of `range` at the mouse height
  };
  Kind kind = Kind::Ignore;
  Direction direction = Direction::FahrenheitToCelsius;
  ScaleRange range = ScaleRange::PositiveDecimal;
  bool operator==(const DragStep&) const = default;
};

// The step for a move to height `y` (user units: -1 is the top of the scale,
// 0 its bottom; both ends excluded). The scale kind follows the current
// temperature, so a drag never leaves the decade the last conversion chose.
// Only the Celsius direction checks that `entry` is a number.
DragStep dragStep(bool dragging, int16_t convertDirection, float y, float currentTemp, QStringView entry,
                  const QLocale& locale = QLocale());

// The message shown, titled "Data", when the Celsius entry is not a number.
QString dragEntryMessage();
QString dragEntryTitle();

}  // namespace converter
