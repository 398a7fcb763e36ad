#pragma once

#include <string>

// A number as the decimal digits it reads as, so that rounding to a number of
// places works on what the user sees rather than on the binary value under it
// (the Single nearest 32.045 is 32.04499816..., which would round down).
namespace fmt {

struct DecimalDigits {
  bool negative = false;
  std::string digits;  // significant digits without leading or trailing zeros; empty for zero
  int exponent = 0;    // power of ten of the first digit: 1234.5 is "12345" with 3

  bool isZero() const { return digits.empty(); }
};

// The shortest digits (at most 9) that read back as the same Single.
DecimalDigits shortestDigits(float value);

// The shortest digits that read back as the same Double, cut to fifteen
// significant digits: the sixteenth and seventeenth only carry the error of
// the arithmetic that produced the value (0.1 + 0.2 reads as 0.3).
DecimalDigits shortestDigits(double value);

// Rounded half away from zero to `places` digits after the decimal point.
DecimalDigits roundedToPlaces(DecimalDigits value, int places);

// Rounded half away from zero to `count` significant digits (count >= 1).
DecimalDigits roundedToSignificant(DecimalDigits value, int count);

// The double nearest to the digits; zero is never negative.
double toDouble(const DecimalDigits& value);

}  // namespace fmt
