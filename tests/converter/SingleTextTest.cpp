/*
 * Checks the two text forms the converter writes. singleText gives a float's short plain form, and
 * fixedTwoText gives a double with two decimals and no grouping. Each is driven by a parameterised
 * table of value and expected text, and PrintTo names the rows.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "converter/SingleText.h"

namespace {

struct SingleCase {
  float value;
  const char* text;
};

// Readable case names in test listings and failure reports.
void PrintTo(const SingleCase& c, std::ostream* os) {
  // Seven significant digits print values such as 3.14159265f the way the rows show them.
  os->precision(7);
  *os << c.value << " as \"" << c.text << '"';
}

class SingleTextTest : public testing::TestWithParam<SingleCase> {};

// Rows show no zero before the point (".5", "-.3"), negative zero as "0", and rounding to seven
// significant digits. An exponent with a signed two-digit power appears below .00001 and from 1e7
// up, while 9999999 stays plain.
TEST_P(SingleTextTest, WritesThePlainForm) {
  EXPECT_EQ(converter::singleText(GetParam().value), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, SingleTextTest,
                         testing::Values(SingleCase{0.0f, "0"}, SingleCase{-0.0f, "0"}, SingleCase{1.0f, "1"},
                                         SingleCase{50.0f, "50"}, SingleCase{0.5f, ".5"},
                                         SingleCase{0.05f, ".05"}, SingleCase{0.1f, ".1"},
                                         SingleCase{-0.3f, "-.3"}, SingleCase{-0.005f, "-.005"},
                                         SingleCase{1234.5f, "1234.5"}, SingleCase{3.14159265f, "3.141593"},
                                         SingleCase{9999999.0f, "9999999"}, SingleCase{1e-5f, ".00001"},
                                         SingleCase{1e-6f, "1E-06"}, SingleCase{-1.5e-6f, "-1.5E-06"},
                                         SingleCase{1e7f, "1E+07"}, SingleCase{12345678.0f, "1.234568E+07"},
                                         SingleCase{3e38f, "3E+38"}));

struct FixedCase {
  double value;
  const char* text;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
  os->precision(7);
  *os << c.value << " as \"" << c.text << '"';
}

class FixedTwoTest : public testing::TestWithParam<FixedCase> {};

// Negative zero prints as "0.00", and large values are written out in full. Past fifteen
// significant digits only zeros appear, so 3e30 and -1e39 read as one digit followed by zeros.
TEST_P(FixedTwoTest, HasTwoDecimalsNoGroupingAndFifteenDigits) {
  EXPECT_EQ(converter::fixedTwoText(GetParam().value), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, FixedTwoTest,
                         testing::Values(FixedCase{10, "10.00"}, FixedCase{0.5, "0.50"},
                                         FixedCase{-0.0, "0.00"}, FixedCase{1e6, "1000000.00"},
                                         FixedCase{-1799968, "-1799968.00"},
                                         FixedCase{1e20, "100000000000000000000.00"},
                                         FixedCase{3e30, "3000000000000000000000000000000.00"},
                                         FixedCase{-1e39, "-1000000000000000000000000000000000000000.00"}));

}  // namespace
