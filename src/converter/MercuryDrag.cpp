/*
 * Turns one mouse move over the thermometer into a DragStep: ignore it, refuse the entry, or
 * redraw on the scale chosen by the current temperature.
 */
#include "converter/MercuryDrag.h"

#include "converter/EntryValidation.h"

namespace converter {

DragStep dragStep(bool dragging, int16_t convertDirection, float y, float currentTemp, QStringView entry,
                  const QLocale& locale) {
  // The range test is negated so that a NaN height is ignored as well; the ends -1 and 0 count as
  // off the scale.
  if (!dragging || !(y > -1.0f && y < 0.0f)) return {};
  if (convertDirection != 1 && convertDirection != 2) return {};
  const auto direction = static_cast<Direction>(convertDirection);
  if (direction == Direction::CelsiusToFahrenheit && !isNumeric(entry, locale))
    return {DragStep::Kind::RefuseEntry, direction};
  return {DragStep::Kind::Redraw, direction, scaleRangeFor(currentTemp)};
}

QString dragEntryMessage() {
  return QStringLiteral(
      "Please enter a valid number for temperature. Place negative sign\r\n"
      "only at beginning of number, and use only one decimal point.");
}

QString dragEntryTitle() { return QStringLiteral("Data"); }

}  // namespace converter
