/*
 * Checks how the converter reads typed entries. Parameterised tables drive isNumeric and
 * numericValue under English rules, leadingNumber under English and German, and acceptedEntry,
 * which also refuses values whose conversion leaves the Single range. Further tests cover locale
 * separators, the key filter isEntryKey, the invalid-entry message and titles, and
 * decimalPlacesFromText. Fixed locales keep results independent of the machine's settings.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "converter/EntryValidation.h"
#include "shared/LeadingNumber.h"

using converter::Direction;

namespace {

// English reads '.' as the decimal point and ',' as the group separator, and German the reverse.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

struct NumericCase {
  const char* text;
  bool numeric;
  // Rows that are not numeric carry 0 here, and it is never compared.
  double value;  // when numeric
};

// Readable case names in test listings and failure reports.
void PrintTo(const NumericCase& c, std::ostream* os) {
  *os << '"' << c.text << '"' << (c.numeric ? " numeric" : " not numeric");
}

class NumericTest : public testing::TestWithParam<NumericCase> {};

// Within this table, isNumeric and numericValue must agree row by row. The value is compared with
// EXPECT_FLOAT_EQ against the float of the double, so a few ulps of difference pass.
TEST_P(NumericTest, FollowsTheEnglishRules) {
  const NumericCase c = GetParam();
  const QString text = QString::fromUtf8(c.text);
  EXPECT_EQ(converter::isNumeric(text, english), c.numeric) << c.text;
  const auto value = converter::numericValue(text, english);
  // ASSERT_EQ ends the row before the optional is dereferenced when it is empty.
  ASSERT_EQ(value.has_value(), c.numeric) << c.text;
  if (value) {
    EXPECT_FLOAT_EQ(*value, float(c.value)) << c.text;
  }
}

// Accepted: surrounding spaces, a single trailing minus ("12-" reads -12), a bare leading or
// trailing point, commas in groups of three, and exponents. Refused: inner spaces, doubled signs
// or points, a misplaced group comma ("1,", ",1", "1.5,0"), an overflowing exponent (1e400), and
// the words inf and nan.
INSTANTIATE_TEST_SUITE_P(
    Table, NumericTest,
    testing::Values(NumericCase{"12", true, 12}, NumericCase{"  12 ", true, 12},
                    NumericCase{"-12.5", true, -12.5}, NumericCase{"12-", true, -12},
                    NumericCase{"+5", true, 5}, NumericCase{".5", true, 0.5}, NumericCase{"5.", true, 5},
                    NumericCase{"-.05", true, -0.05}, NumericCase{"1,000.25", true, 1000.25},
                    NumericCase{"-1,234,567", true, -1234567}, NumericCase{"1.5e3", true, 1500},
                    NumericCase{"2E-2", true, 0.02}, NumericCase{"", false, 0}, NumericCase{"   ", false, 0},
                    NumericCase{"abc", false, 0}, NumericCase{"1 2", false, 0}, NumericCase{"1..2", false, 0},
                    NumericCase{"1.2.3", false, 0}, NumericCase{"-", false, 0}, NumericCase{".", false, 0},
                    NumericCase{"1-2", false, 0}, NumericCase{"--1", false, 0}, NumericCase{"-1-", false, 0},
                    NumericCase{"12a", false, 0}, NumericCase{",1", false, 0}, NumericCase{"1,", false, 0},
                    NumericCase{"1,,2", false, 0}, NumericCase{"1.5,0", false, 0},
                    NumericCase{"1e", false, 0}, NumericCase{"1e400", false, 0}, NumericCase{"inf", false, 0},
                    NumericCase{"nan", false, 0}));

TEST(NumericLocale, ReadsTheLocalesSeparators) {
  EXPECT_FLOAT_EQ(*converter::numericValue(u"1.234,5", german), 1234.5f);
  EXPECT_FLOAT_EQ(*converter::numericValue(u"-0,25", german), -0.25f);
  EXPECT_FALSE(converter::isNumeric(u"1,2,3", german));

  // Whatever the locale's group separator, a grouped number it wrote reads back.
  const QLocale french(QLocale::French, QLocale::France);
  // QLocale::toString groups the thousands, so this is a grouped string in the locale's own form.
  const QString written = french.toString(-1234.5, 'f', 2);
  ASSERT_TRUE(converter::numericValue(written, french).has_value()) << written.toStdString();
  EXPECT_FLOAT_EQ(*converter::numericValue(written, french), -1234.5f);
}

// The value leadingNumber must give for the same text under English and under German rules.
struct LeadingCase {
  const char* text;
  double english;
  double german;
};

void PrintTo(const LeadingCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LeadingValueTest : public testing::TestWithParam<LeadingCase> {};

// Convert takes the current temperature from the number the entry begins with.
TEST_P(LeadingValueTest, StopsAtTheFirstCharacterThatCannotContinueTheNumber) {
  const LeadingCase c = GetParam();
  // leadingNumber stops at a group separator, so "-12.5" gives -12 in German and "1.234,5" gives
  // 1.234 in English. A trailing minus is not read, and text without a leading number gives 0.
  EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text), english), c.english);
  EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text), german), c.german);
}

INSTANTIATE_TEST_SUITE_P(Table, LeadingValueTest,
                         testing::Values(LeadingCase{"12-", 12, 12}, LeadingCase{"-12.5", -12.5, -12},
                                         LeadingCase{"-0,25", -0.0, -0.25}, LeadingCase{"1,000.5", 1, 1},
                                         LeadingCase{"1.234,5", 1.234, 1}, LeadingCase{",5", 0, 0.5},
                                         LeadingCase{".5", 0.5, 0}, LeadingCase{"abc", 0, 0},
                                         LeadingCase{"", 0, 0}));

// "9e38" matches the number syntax but exceeds the largest Single (about 3.4e38), so it is numeric
// yet has no value. "-3.5e38" fails the same way.
TEST(NumericRange, ANumberBeyondASingleHasNoValue) {
  EXPECT_TRUE(converter::isNumeric(u"9e38", english));
  EXPECT_FALSE(converter::numericValue(u"9e38", english));
  EXPECT_FALSE(converter::numericValue(u"-3.5e38", english));
  EXPECT_TRUE(converter::numericValue(u"3e38", english));
}

struct EntryCase {
  const char* text;
  Direction direction;
  bool accepted;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << '"' << c.text << '"' << (c.direction == Direction::FahrenheitToCelsius ? " F to C" : " C to F")
      << (c.accepted ? " accepted" : " refused");
}

class EntryTest : public testing::TestWithParam<EntryCase> {};

// acceptedEntry is stricter than isNumeric: it refuses a trailing minus in both directions. 3e38
// passes from Fahrenheit but not from Celsius, where the result passes 3.4e38.
TEST_P(EntryTest, AcceptsOnlyUsableNumbers) {
  const EntryCase c = GetParam();
  const auto value = converter::acceptedEntry(QString::fromUtf8(c.text), c.direction, english);
  EXPECT_EQ(value.has_value(), c.accepted) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryTest,
    testing::Values(EntryCase{"212", Direction::FahrenheitToCelsius, true},
                    EntryCase{"-40", Direction::CelsiusToFahrenheit, true},
                    EntryCase{"12-", Direction::FahrenheitToCelsius, false},  // trailing minus refused
                    EntryCase{"12-", Direction::CelsiusToFahrenheit, false},
                    EntryCase{"1 2", Direction::FahrenheitToCelsius, false},
                    EntryCase{"9e38", Direction::FahrenheitToCelsius, false},  // beyond a Single
                    EntryCase{"3e38", Direction::FahrenheitToCelsius, true},
                    EntryCase{"3e38", Direction::CelsiusToFahrenheit, false},  // result beyond a Single
                    EntryCase{"-3e38", Direction::CelsiusToFahrenheit, false}));

TEST(EntryKeys, LetThroughDigitsSignPointSpaceAndBackspace) {
  // The allowed keys are the digits, space, minus, the locale's decimal point and backspace
  // ("\b").
  for (QChar key : QStringLiteral("0123456789 -.\b"))
    EXPECT_TRUE(converter::isEntryKey(key, english)) << int(key.unicode());
  // The refused keys are letters (including the exponent's e and E), the English group comma,
  // plus, slash and the Arabic-Indic digit three. So an exponent or a plus sign can be read but
  // not typed.
  for (QChar key : QStringLiteral("aEe,+/\u0663"))
    EXPECT_FALSE(converter::isEntryKey(key, english)) << int(key.unicode());
  EXPECT_TRUE(converter::isEntryKey(u',', german));  // the German decimal separator
}

TEST(EntryMessage, HasThreeLinesAndATitleByDirection) {
  // The message's three lines end with CR LF, and only the title depends on the direction.
  EXPECT_EQ(converter::invalidEntryMessage(),
            QStringLiteral("Please enter a valid number for temperature. Place negative\r\n"
                           "sign only at beginning of number. Use only one decimal point.\r\n"
                           "No spaces between digits."));
  EXPECT_EQ(converter::invalidEntryTitle(Direction::FahrenheitToCelsius), QStringLiteral("Data Entry"));
  EXPECT_EQ(converter::invalidEntryTitle(Direction::CelsiusToFahrenheit), QStringLiteral("Data"));
}

TEST(DecimalPlacesText, OnlyOneToFourCount) {
  // Only the exact texts "1" to "4" count. Zero, 5, empty text, a leading space, "2.0" and other
  // text give no value.
  EXPECT_EQ(converter::decimalPlacesFromText(u"1"), 1);
  EXPECT_EQ(converter::decimalPlacesFromText(u"4"), 4);
  for (const char16_t* text : {u"0", u"5", u"", u" 2", u"2.0", u"Combo1"})
    EXPECT_FALSE(converter::decimalPlacesFromText(text).has_value());
}

}  // namespace
