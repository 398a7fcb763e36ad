/*
 * Checks the converter's temperature formulas, its range-checked variant and its unit labels. A
 * parameterised table of ConversionCase rows sends each direction and input through convert and
 * requires the exact expected Single. One test has convertChecked refuse results beyond a Single,
 * infinite input and NaN input, while keeping a finite large one. A last test checks that fromUnit
 * and toUnit swap with the direction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "converter/Conversion.h"

using converter::Direction;

namespace {

// One table row: the input temperature in the unit the direction converts from, and the exact
// Single that convert must return.
struct ConversionCase {
  Direction direction;
  float from;
  float expected;
};

// Readable case names in test listings and failure reports.
void PrintTo(const ConversionCase& c, std::ostream* os) {
  // Seven significant digits name rows such as 0.05 or 1.14 as typed, rather than with a shortened
  // or longer expansion of the float.
  os->precision(7);
  *os << (c.direction == Direction::FahrenheitToCelsius ? "F to C " : "C to F ") << c.from;
}

class ConversionFormulas : public testing::TestWithParam<ConversionCase> {};

// Exact Single results: the Single nearest the true value of the typed number. Step-by-step Single
// arithmetic gives others (212 F would be 100.000008 C, 0.05 F -17.7500019 C, 3.1 C 37.5800018 F),
// which show wrongly rounded once a half is involved.
TEST_P(ConversionFormulas, GiveTheSinglePrecisionResult) {
  const ConversionCase c = GetParam();
  // EXPECT_EQ compares the floats exactly, so a result one step off in the last bit fails here,
  // where EXPECT_FLOAT_EQ would pass it.
  EXPECT_EQ(converter::convert(c.direction, c.from), c.expected);
}

// Rows cover the anchors 212/100, 32/0 and -40/-40, plus fractions where rounding matters. The
// 0.03 F row computes its expectation in double from the typed 0.03 and rounds to float only once.
INSTANTIATE_TEST_SUITE_P(Table, ConversionFormulas,
                         testing::Values(ConversionCase{Direction::FahrenheitToCelsius, 212.0f, 100.0f},
                                         ConversionCase{Direction::FahrenheitToCelsius, -40.0f, -40.0f},
                                         ConversionCase{Direction::FahrenheitToCelsius, 32.0f, 0.0f},
                                         ConversionCase{Direction::FahrenheitToCelsius, 0.05f, -17.75f},
                                         ConversionCase{Direction::FahrenheitToCelsius, 0.03f,
                                                        float((0.03 - 32.0) * (5.0 / 9.0))},
                                         ConversionCase{Direction::CelsiusToFahrenheit, 100.0f, 212.0f},
                                         ConversionCase{Direction::CelsiusToFahrenheit, -40.0f, -40.0f},
                                         ConversionCase{Direction::CelsiusToFahrenheit, 1.14f, 34.052f},
                                         ConversionCase{Direction::CelsiusToFahrenheit, 3.1f, 37.58f}));

TEST(ConversionChecked, RefusesAResultBeyondTheSingleRange) {
  // 3e38 fits a Single, but 3e38 * 9 does not.
  EXPECT_FALSE(converter::convertChecked(Direction::CelsiusToFahrenheit, 3e38f));
  EXPECT_FALSE(
      converter::convertChecked(Direction::FahrenheitToCelsius, std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(converter::convertChecked(Direction::FahrenheitToCelsius, std::nanf("")));
  // For 3e38 F, Fahrenheit to Celsius shrinks the value to about 1.67e38, which fits. ASSERT_TRUE
  // stops the test here, so the next line never dereferences an empty optional.
  ASSERT_TRUE(converter::convertChecked(Direction::FahrenheitToCelsius, 3e38f));
  EXPECT_TRUE(std::isfinite(*converter::convertChecked(Direction::FahrenheitToCelsius, 3e38f)));
}

// The from unit labels the typed value and the to unit labels the result, so each unit appears
// once on each side.
TEST(ConversionUnits, FollowTheDirection) {
  EXPECT_EQ(converter::fromUnit(Direction::FahrenheitToCelsius), QStringLiteral("\u00B0F"));
  EXPECT_EQ(converter::toUnit(Direction::FahrenheitToCelsius), QStringLiteral("\u00B0C"));
  EXPECT_EQ(converter::fromUnit(Direction::CelsiusToFahrenheit), QStringLiteral("\u00B0C"));
  EXPECT_EQ(converter::toUnit(Direction::CelsiusToFahrenheit), QStringLiteral("\u00B0F"));
}

}  // namespace
