#include "converter/Conversion.h"

#include <cmath>

namespace converter {

float fahrenheitToCelsius(float fahrenheit) { return (fahrenheit - 32.0f) * (5.0f / 9.0f); }

float celsiusToFahrenheit(float celsius) { return celsius * 9.0f / 5.0f + 32.0f; }

float convert(Direction direction, float value) {
  return direction == Direction::FahrenheitToCelsius ? fahrenheitToCelsius(value)
                                                     : celsiusToFahrenheit(value);
}

std::optional<float> convertChecked(Direction direction, float value) {
  if (!std::isfinite(value)) return std::nullopt;
  const float result = convert(direction, value);
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

double convertWide(Direction direction, double value) {
  return direction == Direction::FahrenheitToCelsius ? (value - 32.0) * (5.0 / 9.0)
                                                     : value * 9.0 / 5.0 + 32.0;
}

QString fromUnit(Direction direction) {
  return direction == Direction::FahrenheitToCelsius ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
}

QString toUnit(Direction direction) {
  return direction == Direction::FahrenheitToCelsius ? QStringLiteral("\u00B0C") : QStringLiteral("\u00B0F");
}

}  // namespace converter
