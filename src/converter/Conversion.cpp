#include "converter/Conversion.h"

#include <cmath>
#include <limits>

#include "shared/DecimalDigits.h"
#include "shared/TemperatureUnits.h"

namespace converter {

namespace {

// The value a Single stands for: its shortest decimal form, which is what was
// typed (0.025f is 0.025, not 0.0250000004).
double typedValue(float value) {
  return std::isfinite(value) ? fmt::toDouble(fmt::shortestDigits(value)) : double(value);
}

// Beyond the Single range the result is infinite, which convertChecked refuses.
float toSingle(double value) {
  if (std::fabs(value) > double(std::numeric_limits<float>::max()))
    return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return float(value);
}

}  // namespace

// Each formula runs in double precision on the typed value and is rounded to a
// Single once, so the result is the Single nearest the true one and shows
// rounded correctly; step-by-step Single arithmetic lands a step away
// (-48.25 °C gave -54.849998 °F, shown as -54.8 instead of -54.9).
float fahrenheitToCelsius(float fahrenheit) {
  return toSingle(units::fahrenheitToCelsius(typedValue(fahrenheit)));
}

float celsiusToFahrenheit(float celsius) { return toSingle(units::celsiusToFahrenheit(typedValue(celsius))); }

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
  return direction == Direction::FahrenheitToCelsius ? units::fahrenheitToCelsius(value)
                                                     : units::celsiusToFahrenheit(value);
}

QString fromUnit(Direction direction) {
  return direction == Direction::FahrenheitToCelsius ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
}

QString toUnit(Direction direction) {
  return direction == Direction::FahrenheitToCelsius ? QStringLiteral("\u00B0C") : QStringLiteral("\u00B0F");
}

}  // namespace converter
