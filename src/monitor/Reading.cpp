/*
 * Builds Reading values in both units. A helper rounds the input and output values and their texts
 * once to the same places. The two factories feed it, either from a sensor's Celsius value or from
 * a server's value in its own unit.
 */
#include "monitor/Reading.h"

#include "shared/Formatting.h"
#include "shared/TemperatureUnits.h"

namespace {

Reading shownPair(double celsius, double input, double output, bool fahrenheitInput,
                  std::optional<int> places) {
  Reading r;
  r.good = true;
  r.celsius = celsius;
  r.fahrenheitInput = fahrenheitInput;
  r.places = places;
  // Absent places round to 2 decimals, while the reading still records that none were said.
  const int p = places.value_or(2);
  r.input = fmt::rounded(input, p);
  r.output = fmt::rounded(output, p);
  r.inputText = fmt::fixed(input, p);
  r.outputText = fmt::grouped(output, p);
  return r;
}

}  // namespace

std::optional<QChar> Reading::decimalsCode() const {
  if (!good || !places || *places < 1 || *places > 4) return std::nullopt;
  // Each place count maps to a letter counted from 'a', e.g. 3 places gives 'a' + 2 = 'c'.
  return QChar(u'a' + (*places - 1));
}

Reading Reading::fromCelsius(double celsius, bool fahrenheitInput, std::optional<int> places) {
  const double f = units::celsiusToFahrenheit(celsius);
  // With Fahrenheit input, 20 °C becomes input 68 and output 20. Otherwise input is 20 and output
  // 68.
  return fahrenheitInput ? shownPair(celsius, f, celsius, true, places)
                         : shownPair(celsius, celsius, f, false, places);
}

Reading Reading::fromServer(double value, bool fahrenheitInput, std::optional<int> places, int shownPlaces) {
  const double celsius = fahrenheitInput ? units::fahrenheitToCelsius(value) : value;
  const double other = fahrenheitInput ? celsius : units::celsiusToFahrenheit(value);
  Reading r = shownPair(celsius, value, other, fahrenheitInput, shownPlaces);
  // The input value is the server's own, unrounded, and places are what the server said, though
  // the texts use shownPlaces.
  r.input = value;
  r.places = places;
  r.remote = true;
  return r;
}
