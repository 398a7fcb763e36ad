#pragma once
// The one conversion between °C and °F that every part of the program uses.

namespace units {

// F = C * 9 / 5 + 32, in that order.
constexpr double celsiusToFahrenheit(double celsius) { return celsius * 9.0 / 5.0 + 32.0; }

// C = (F - 32) * (5 / 9), the quotient taken first.
constexpr double fahrenheitToCelsius(double fahrenheit) { return (fahrenheit - 32.0) * (5.0 / 9.0); }

// The same conversions read as the decimals they stand for: the last digits of
// the binary result carry only the arithmetic's error, and a number handed to
// other programs should say 70.3616 for 21.312 °C, not 70.36160000000001.
double celsiusToFahrenheitDecimal(double celsius);
double fahrenheitToCelsiusDecimal(double fahrenheit);

}  // namespace units
