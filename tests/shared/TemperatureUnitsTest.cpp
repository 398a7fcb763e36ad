/*
 * Checks the conversions against fixed pairs in both directions, with the plain functions compared
 * within a few units in the last place and the Decimal ones compared exactly. It then runs a dense
 * Celsius round trip from -300 to 1000, and checks that infinities and NaN pass through the
 * Decimal functions unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/TemperatureUnits.h"

namespace {

// This only compiles when celsiusToFahrenheit can be evaluated at compile time.
static_assert(units::celsiusToFahrenheit(100) == 212, "usable where a constant is needed");

TEST(TemperatureUnits, ConvertsTheKnownPointsBothWays) {
  const struct {
    const char* what;
    double celsius, fahrenheit;
  } cases[] = {
      {"freezing", 0, 32},
      {"boiling", 100, 212},
      {"the scales cross", -40, -40},
      {"body temperature", 37, 98.6},
      {"a hwmon reading", 21.312, 70.3616},
      {"a limit typed in °F", -12, 10.4},
      {"absolute zero", -273.15, -459.67},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(units::celsiusToFahrenheit(c.celsius), c.fahrenheit);
    EXPECT_DOUBLE_EQ(units::fahrenheitToCelsius(c.fahrenheit), c.celsius);
    // Handed to other programs: exactly the decimal, no error in the last digits.
    EXPECT_EQ(units::celsiusToFahrenheitDecimal(c.celsius), c.fahrenheit);
    EXPECT_EQ(units::fahrenheitToCelsiusDecimal(c.fahrenheit), c.celsius);
  }
}

TEST(TemperatureUnits, ARoundTripComesBackToTheReading) {
  // The 7-millidegree step visits 185,715 readings with varied fractions, such as -300, -299.993
  // and -299.986, so rounding in either direction shows up.
  for (int milli = -300'000; milli <= 1'000'000; milli += 7) {
    const double celsius = milli / 1000.0;
    ASSERT_NEAR(units::fahrenheitToCelsius(units::celsiusToFahrenheit(celsius)), celsius, 1e-12) << celsius;
  }
}

TEST(TemperatureUnits, NoNumberIsMadeUpWhereThereIsNone) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(units::celsiusToFahrenheitDecimal(inf), inf);
  EXPECT_EQ(units::fahrenheitToCelsiusDecimal(-inf), -inf);
  EXPECT_TRUE(std::isnan(units::celsiusToFahrenheitDecimal(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
