#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace converter {

// The two directions of the converter; the numbers are the values of the
// program-wide ConvertDirection.
enum class Direction : int16_t { FahrenheitToCelsius = 1, CelsiusToFahrenheit = 2 };

// C = (F - 32) * (5 / 9), the quotient taken first; a Single result nearest
// the true value of the typed temperature.
float fahrenheitToCelsius(float fahrenheit);

// F = C * 9 / 5 + 32 in that order; a Single result nearest the true value of
// the typed temperature.
float celsiusToFahrenheit(float celsius);

float convert(Direction direction, float value);

// The converted value, or nothing when it leaves the Single range.
std::optional<float> convertChecked(Direction direction, float value);

// The same formulas in double precision, for scale labels that can lie
// beyond the Single range even when the shown value does not.
double convertWide(Direction direction, double value);

// "°F" or "°C": the unit typed into the entry box and the unit of the result.
QString fromUnit(Direction direction);
QString toUnit(Direction direction);

}  // namespace converter
