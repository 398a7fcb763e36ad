/*
 * Checks the thermometer scale: how a value picks its range, digit count and decimal zeros, where
 * the mercury top lands, what the left and right labels read and where they sit, and how a mouse
 * height maps back to a value. Label and mercury heights are negative user units, ten steps of 0.1
 * going up from 0 to -1, with each label 0.018 above its step. Both parameterised tables have
 * PrintTo overloads, so a failure names the value and range rather than raw bytes.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>

#include "converter/ThermometerScale.h"

using converter::Direction;
using converter::ScaleLabel;
using converter::ScaleParameters;
using converter::ScaleRange;

namespace {

QStringList texts(const QList<ScaleLabel>& labels) {
  QStringList result;
  for (const ScaleLabel& label : labels) result << label.text;
  return result;
}

QStringList split(const char* joined) { return QString::fromUtf8(joined).split(u'|'); }

// x is compared exactly and y within 1e-9, since y comes out of arithmetic; the text doubles as
// the failure message.
void expectLabel(const ScaleLabel& label, double x, double y, const char* text) {
  EXPECT_DOUBLE_EQ(label.x, x) << text;
  EXPECT_NEAR(label.y, y, 1e-9) << text;
  EXPECT_EQ(label.text, QString::fromUtf8(text));
}

// Chains the three steps in order: parameters from the value, the mercury top from those
// parameters and the value, then the labels for the direction.
converter::ThermometerScale scaleFor(Direction direction, float value) {
  const ScaleParameters scale = converter::scaleParametersFor(value);
  return converter::thermometerScale(direction, scale, converter::mercuryTopFor(scale, value));
}

const char* rangeName(ScaleRange range) {
  switch (range) {
    case ScaleRange::PositiveInteger:
      return "positive integer";
    case ScaleRange::PositiveDecimal:
      return "positive decimal";
    case ScaleRange::NegativeDecimal:
      return "negative decimal";
    case ScaleRange::NegativeInteger:
      return "negative integer";
  }
  return "?";
}

// One row gives the input value, the range, digit count and decimal zeros it must pick, and the
// mercury top expected from them.
struct ParameterCase {
  float value;
  ScaleRange range;
  int16_t digits;
  int16_t zeros;
  float mercuryTop;
};

// Readable case names in test listings and failure reports.
void PrintTo(const ParameterCase& c, std::ostream* os) {
  os->precision(7);
  *os << c.value << " on " << rangeName(c.range);
}

class ScaleParametersTest : public testing::TestWithParam<ParameterCase> {};

TEST_P(ScaleParametersTest, ChooseTheDecadeHoldingTheValue) {
  const ParameterCase c = GetParam();
  const ScaleParameters scale = converter::scaleParametersFor(c.value);
  EXPECT_EQ(scale.range, c.range) << c.value;
  EXPECT_EQ(scale.scaleDigits, c.digits) << c.value;
  EXPECT_EQ(scale.decimalZeros, c.zeros) << c.value;
  EXPECT_FLOAT_EQ(converter::mercuryTopFor(scale, c.value), c.mercuryTop) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScaleParametersTest,
    testing::Values(ParameterCase{1.0f, ScaleRange::PositiveInteger, 1, 0, -0.1f},
                    ParameterCase{9.99f, ScaleRange::PositiveInteger, 1, 0, -0.999f},
                    ParameterCase{10.0f, ScaleRange::PositiveInteger, 2, 0, -0.1f},
                    ParameterCase{50.0f, ScaleRange::PositiveInteger, 2, 0, -0.5f},
                    ParameterCase{212.0f, ScaleRange::PositiveInteger, 3, 0, -0.212f},
                    ParameterCase{123456.7f, ScaleRange::PositiveInteger, 6, 0, -0.1234567f},
                    ParameterCase{3e38f, ScaleRange::PositiveInteger, 39, 0, -0.3f},
                    ParameterCase{0.0f, ScaleRange::PositiveDecimal, 0, 0, 0.0f},
                    ParameterCase{0.5f, ScaleRange::PositiveDecimal, 0, 0, -0.5f},
                    ParameterCase{0.05f, ScaleRange::PositiveDecimal, 0, 1, -0.5f},
                    ParameterCase{0.00001f, ScaleRange::PositiveDecimal, 0, 4, -0.1f},
                    ParameterCase{0.000001f, ScaleRange::PositiveDecimal, 0, 0, -0.000001f},  // exponent form
                    ParameterCase{-0.5f, ScaleRange::NegativeDecimal, 0, 0, -0.5f},
                    ParameterCase{-0.05f, ScaleRange::NegativeDecimal, 0, 1, -0.5f},
                    ParameterCase{-0.005f, ScaleRange::NegativeDecimal, 0, 2, -0.5f},
                    ParameterCase{-1.0f, ScaleRange::NegativeInteger, 1, 0, -0.9f},
                    ParameterCase{-5.0f, ScaleRange::NegativeInteger, 1, 0, -0.5f},
                    ParameterCase{-9.5f, ScaleRange::NegativeInteger, 2, 0, -0.905f},  // rounded down to -10
                    ParameterCase{-150.5f, ScaleRange::NegativeInteger, 3, 0, -0.8495f}));

// For 50 °F the left labels run from 10 to 100 and the right ones are their Celsius values at the
// same heights, from (10-32)·5/9 = -12.2 up to (100-32)·5/9 = 37.8.
TEST(PositiveIntegerScale, MatchesTheFiftyFahrenheitExample) {
  const auto scale = scaleFor(Direction::FahrenheitToCelsius, 50.0f);
  EXPECT_FLOAT_EQ(scale.mercuryTop, -0.5f);
  EXPECT_EQ(texts(scale.left), split("10|20|30|40|50|60|70|80|90|100"));
  EXPECT_EQ(texts(scale.right), split("-12.2|-6.7|-1.1|4.4|10.0|15.6|21.1|26.7|32.2|37.8"));
  ASSERT_EQ(scale.left.size(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_DOUBLE_EQ(scale.left[i].y, -(i + 1) / 10.0 - 0.018);
    EXPECT_DOUBLE_EQ(scale.right[i].y, scale.left[i].y);
    EXPECT_DOUBLE_EQ(scale.right[i].x, 0.1);
    EXPECT_DOUBLE_EQ(scale.left[i].x, i < 9 ? -0.4 : -0.5);  // "10.00" is five characters, "100.00" six
  }
}

// 9.99 stays in the one-digit decade, topped by 10, while 10.0 already moves to two digits, topped
// by 100; a four-character "1.00" puts the left labels at -0.3.
TEST(PositiveIntegerScale, OneAndTheDecadeBoundary) {
  EXPECT_EQ(texts(scaleFor(Direction::FahrenheitToCelsius, 1.0f).left), split("1|2|3|4|5|6|7|8|9|10"));
  EXPECT_EQ(scaleFor(Direction::FahrenheitToCelsius, 1.0f).left.front().x, -0.3);
  EXPECT_EQ(scaleFor(Direction::FahrenheitToCelsius, 9.99f).left.back().text, QStringLiteral("10"));
  EXPECT_EQ(scaleFor(Direction::FahrenheitToCelsius, 10.0f).left.back().text, QStringLiteral("100"));
}

// At six digits the top label turns to exponent form and the others gain thousands separators,
// each shifted left to suit its width.
TEST(PositiveIntegerScale, SixDigitsShortenTheTopLabels) {
  const auto scale = scaleFor(Direction::FahrenheitToCelsius, 123456.0f);
  expectLabel(scale.left[8], -0.85, -0.918, "900,000");
  expectLabel(scale.left[9], -0.65, -1.018, "1.0E6");
  EXPECT_EQ(scale.left[0].text, QStringLiteral("100,000"));
  EXPECT_EQ(scale.right[0].text, QStringLiteral("55,537.8"));  // "55537.78" fits eight characters
  EXPECT_EQ(scale.right[9].text, QStringLiteral("5.55E5"));    // "555537.78" does not
}

// 3.4e38 is close to the largest float, yet the decade's top label of 1e39 and its Celsius value
// still come out as finite text.
TEST(PositiveIntegerScale, TheLargestValueGetsFiniteLabels) {
  const auto scale = scaleFor(Direction::FahrenheitToCelsius, 3.4e38f);
  EXPECT_EQ(scale.left.back().text, QStringLiteral("1.0E39"));
  EXPECT_EQ(scale.right.back().text, QStringLiteral("5.55E38"));
  for (const ScaleLabel& label : scale.left + scale.right) {
    EXPECT_FALSE(label.text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
    EXPECT_FALSE(label.text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
  }
}

// Negative integer labels start at 0 at the top and count down, so -5 leaves the mercury at the
// halfway mark; each label's x depends on its width with the sign counted.
TEST(NegativeIntegerScale, MinusFiveHasZeroAtTheTopAndNoBottomLabel) {
  const auto scale = scaleFor(Direction::FahrenheitToCelsius, -5.0f);
  EXPECT_FLOAT_EQ(scale.mercuryTop, -0.5f);
  EXPECT_EQ(texts(scale.left), split("0|-1|-2|-3|-4|-5|-6|-7|-8|-9"));
  EXPECT_EQ(scale.left.front().x, -0.32);  // "0.00"
  EXPECT_EQ(scale.left[1].x, -0.36);       // "-1.00"
  EXPECT_DOUBLE_EQ(scale.left.front().y, -1.018);
  // The Single counter overshoots 1 after ten steps of 0.1: its last pass is
  // just above 0.9 and there is no pass at the bottom of the scale.
  EXPECT_NEAR(scale.left.back().y, -0.118, 1e-6);
  // Comparing against the double computed without the float counter proves that the counter's
  // drift is kept in the label heights.
  EXPECT_NE(scale.left.back().y, -(1.0 - 0.9) - 0.018);
  for (const ScaleLabel& label : scale.left) EXPECT_GT(-label.y, 0.1);
  // The right labels are the Celsius values of 0 down to -9 °F: (0-32)·5/9 = -17.8 and (-9-32)·5/9
  // = -22.8.
  EXPECT_EQ(texts(scale.right), split("-17.8|-18.3|-18.9|-19.4|-20.0|-20.6|-21.1|-21.7|-22.2|-22.8"));
}

// With seven digits the second label, -1,000,000, goes to exponent form and keeps its minus sign.
// Its Fahrenheit value, -1799968, shows as -1.79E6, cut rather than rounded. At five digits,
// -90,000 still fits in grouped form.
TEST(NegativeIntegerScale, LongLabelsKeepTheirSign) {
  const ScaleParameters scale{ScaleRange::NegativeInteger, 7, 0};
  const auto drawn = converter::thermometerScale(Direction::CelsiusToFahrenheit, scale, -0.5f);
  EXPECT_EQ(drawn.left[1].text, QStringLiteral("-1.0E6"));
  EXPECT_EQ(drawn.left[1].x, -0.7);
  EXPECT_EQ(drawn.right[1].text, QStringLiteral("-1.79E6"));  // -1799968
  const ScaleParameters five{ScaleRange::NegativeInteger, 5, 0};
  const auto fiveDrawn = converter::thermometerScale(Direction::FahrenheitToCelsius, five, -0.5f);
  expectLabel(fiveDrawn.left[9], -0.8, fiveDrawn.left[9].y, "-90,000");
}

// At 0.5, with no zeros, the scale is tenths up to 1 and every left label sits at the same x. The
// Celsius side carries four decimals: (0.1-32)·5/9 = -17.7222.
TEST(PositiveDecimalScale, HalfUsesTheUnitScale) {
  const auto scale = scaleFor(Direction::FahrenheitToCelsius, 0.5f);
  EXPECT_EQ(texts(scale.left), split(".1|.2|.3|.4|.5|.6|.7|.8|.9|1"));
  for (const ScaleLabel& label : scale.left) EXPECT_EQ(label.x, -0.48);
  EXPECT_EQ(scale.right.front().text, QStringLiteral("-17.7222"));
  EXPECT_EQ(scale.right.back().text, QStringLiteral("-17.2222"));
}

// One decimal zero makes the scale hundredths; 0.01 °C is 32.018 °F, padded to four decimals as
// 32.0180.
TEST(PositiveDecimalScale, FiveHundredthsUseATenthScale) {
  const auto scale = scaleFor(Direction::CelsiusToFahrenheit, 0.05f);
  EXPECT_FLOAT_EQ(scale.mercuryTop, -0.5f);
  EXPECT_EQ(texts(scale.left), split(".01|.02|.03|.04|.05|.06|.07|.08|.09|.1"));
  EXPECT_EQ(scale.left.front().x, -0.58);
  EXPECT_EQ(scale.right.front().text, QStringLiteral("32.0180"));
}

// Negative decimals also put 0 at the top, so the Celsius value of 0 °F, -17.7778, leads the right
// side.
TEST(NegativeDecimalScale, FiveHundredthsBelowZero) {
  const auto scale = scaleFor(Direction::FahrenheitToCelsius, -0.05f);
  EXPECT_FLOAT_EQ(scale.mercuryTop, -0.5f);
  EXPECT_EQ(texts(scale.left), split("0|-.01|-.02|-.03|-.04|-.05|-.06|-.07|-.08|-.09"));
  EXPECT_DOUBLE_EQ(scale.left.front().y, -1.018);
  EXPECT_DOUBLE_EQ(scale.left.back().y, -0.118);
  EXPECT_EQ(scale.right.front().text, QStringLiteral("-17.7778"));
}

// Five zeros switch the labels to exponent form with the sign included, while four zeros still
// print the plain .00001 at the lowest step.
TEST(DecimalScales, FiveZerosAndMoreUseTheExponentForm) {
  const auto positive =
      converter::thermometerScale(Direction::FahrenheitToCelsius, {ScaleRange::PositiveDecimal, 0, 5}, -0.5f);
  expectLabel(positive.left[2], -0.73, -0.318, "3.0E-6");
  const auto negative =
      converter::thermometerScale(Direction::FahrenheitToCelsius, {ScaleRange::NegativeDecimal, 0, 5}, -0.5f);
  EXPECT_EQ(negative.left[3].text, QStringLiteral("-3.0E-6"));
  const auto four =
      converter::thermometerScale(Direction::FahrenheitToCelsius, {ScaleRange::PositiveDecimal, 0, 4}, -0.5f);
  expectLabel(four.left.front(), -0.9, -0.118, ".00001");
}

struct HeightCase {
  ScaleParameters scale;
  float y;
  float value;
};

void PrintTo(const HeightCase& c, std::ostream* os) {
  os->precision(7);
  const bool integer = converter::isIntegerRange(c.scale.range);
  *os << rangeName(c.scale.range) << (integer ? " digits " : " zeros ")
      << (integer ? c.scale.scaleDigits : c.scale.decimalZeros) << " at y " << c.y;
}

class HeightTest : public testing::TestWithParam<HeightCase> {};

// valueAtHeight inverts mercuryTopFor; the reverse check confirms that the value found puts the
// mercury back at the mouse.
TEST_P(HeightTest, MapsTheMouseHeightOntoTheScale) {
  const HeightCase c = GetParam();
  const auto value = converter::valueAtHeight(c.scale, c.y);
  ASSERT_TRUE(value.has_value());
  EXPECT_FLOAT_EQ(*value, c.value);
  // Back again: the mercury reaches the mouse.
  EXPECT_NEAR(converter::mercuryTopFor(c.scale, *value), c.y, 1e-6);
}

// For example, two digits at -0.731 give 73.1, and a negative two-digit scale at -0.9 gives -(1 -
// 0.9)·100 = -10.
INSTANTIATE_TEST_SUITE_P(Table, HeightTest,
                         testing::Values(HeightCase{{ScaleRange::PositiveInteger, 2, 0}, -0.5f, 50.0f},
                                         HeightCase{{ScaleRange::PositiveInteger, 2, 0}, -0.731f, 73.1f},
                                         HeightCase{{ScaleRange::PositiveDecimal, 0, 0}, -0.25f, 0.25f},
                                         HeightCase{{ScaleRange::PositiveDecimal, 0, 1}, -0.5f, 0.05f},
                                         HeightCase{{ScaleRange::NegativeDecimal, 0, 1}, -0.5f, -0.05f},
                                         HeightCase{{ScaleRange::NegativeInteger, 1, 0}, -0.5f, -5.0f},
                                         HeightCase{{ScaleRange::NegativeInteger, 2, 0}, -0.9f, -10.0f}));

// With 39 digits, -0.9 would be 9e38 and -0.1 on the negative side would be -9e38, both outside a
// float's range, so no value is given.
TEST(HeightOutsideASingle, HasNoValue) {
  EXPECT_FALSE(converter::valueAtHeight({ScaleRange::PositiveInteger, 39, 0}, -0.9f));
  EXPECT_FALSE(converter::valueAtHeight({ScaleRange::NegativeInteger, 39, 0}, -0.1f));
}

}  // namespace
