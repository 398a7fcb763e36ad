/*
 * Turns a float or double into its shortest decimal digits through std::to_chars, rounds those
 * digits as text half away from zero, and reads them back with std::from_chars. Rounding to
 * decimal places becomes rounding to a count of significant digits once the exponent of the first
 * digit is known.
 */
#include "shared/DecimalDigits.h"

#include <charconv>
#include <cmath>

namespace fmt {

namespace {

// Parses the scientific form that std::to_chars writes ("-3.2045e+01").
DecimalDigits fromScientific(const char* first, const char* last) {
  DecimalDigits result;
  if (first != last && *first == '-') {
    result.negative = true;
    ++first;
  }
  const char* e = first;
  while (e != last && *e != 'e') ++e;
  for (const char* p = first; p != e; ++p)
    if (*p != '.') result.digits.push_back(*p);
  // The exponent text may start with '+', which from_chars does not take, so it is skipped; a
  // minus stays. Example: "-3.2045e+01" gives negative, "32045", exponent 1.
  if (e != last) std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), last, result.exponent);
  while (!result.digits.empty() && result.digits.back() == '0') result.digits.pop_back();
  if (result.digits.empty()) result = DecimalDigits{};
  return result;
}

template <typename T>
DecimalDigits shortestOf(T value) {
  if (!std::isfinite(value) || value == 0) return {};
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  return fromScientific(buffer, end);
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
DecimalDigits keepDigits(DecimalDigits value, long keep) {
  if (value.isZero() || keep >= long(value.digits.size())) return value;
  // With keep below zero, the first digit lies at least two places past the last kept place, so
  // the value rounds to zero.
  if (keep < 0) return {};
  const bool up = value.digits[size_t(keep)] >= '5';
  value.digits.resize(size_t(keep));
  if (up) {
    long i = keep - 1;
    while (i >= 0 && value.digits[size_t(i)] == '9') value.digits[size_t(i--)] = '0';
    if (i >= 0) {
      ++value.digits[size_t(i)];
    } else {
      // 9.96 to one place becomes 10.0: one more digit in front.
      value.digits.insert(value.digits.begin(), '1');
      ++value.exponent;
    }
  }
  while (!value.digits.empty() && value.digits.back() == '0') value.digits.pop_back();
  if (value.digits.empty()) return {};
  return value;
}

}  // namespace

DecimalDigits shortestDigits(float value) { return shortestOf(value); }

DecimalDigits shortestDigits(double value) { return roundedToSignificant(shortestOf(value), 15); }

DecimalDigits roundedToPlaces(DecimalDigits value, int places) {
  // keep counts the digits up to the last place: 32.045 (exponent 1) to two places gives 1 + 1 + 2
  // = 4, and the fifth digit '5' rounds 3204 up to 3205.
  const long keep = long(value.exponent) + 1 + places;
  return keepDigits(std::move(value), keep);
}

DecimalDigits roundedToSignificant(DecimalDigits value, int count) {
  return keepDigits(std::move(value), count);
}

double toDouble(const DecimalDigits& value) {
  if (value.isZero()) return 0.0;
  const std::string text =
      (value.negative ? "-." : ".") + value.digits + 'e' + std::to_string(value.exponent + 1);
  double result = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), result);  // independent of the C locale
  return result;
}

}  // namespace fmt
