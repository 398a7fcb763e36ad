#include "shared/TemperatureUnits.h"

#include <cmath>

#include "shared/DecimalDigits.h"

namespace units {

namespace {

// Fifteen significant digits hold every temperature a sensor gives exactly.
double asDecimal(double value) {
  return std::isfinite(value) ? fmt::toDouble(fmt::shortestDigits(value)) : value;
}

}  // namespace

double celsiusToFahrenheitDecimal(double celsius) { return asDecimal(celsiusToFahrenheit(celsius)); }

double fahrenheitToCelsiusDecimal(double fahrenheit) { return asDecimal(fahrenheitToCelsius(fahrenheit)); }

}  // namespace units
