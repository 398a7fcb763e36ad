/*
 * Checks Reading's unit conversion and rounding through a parameter table, its locale-dependent
 * texts, and readings that failed or came from a server. Each table row gives the raw Celsius
 * value, the input unit and the places. It also gives the expected input and output numbers, their
 * texts and the decimals letter.
 */
#include <gtest/gtest.h>

#include "monitor/Reading.h"
#include "support/LocaleGuard.h"

namespace {

// input is in the chosen input unit and output in the other one. code is the letter expected from
// decimalsCode.
struct ShownCase {
  double celsius;
  bool fahrenheitInput;
  int places;
  double input, output;
  const char *inputText, *outputText;
  char code;
};

// Lets gtest name a failing row by its Celsius value, input unit and places instead of raw bytes.
void PrintTo(const ShownCase& c, std::ostream* os) {
  *os << c.celsius << (c.fahrenheitInput ? " F-in " : " C-in ") << c.places;
}

class ReadingShown : public testing::TestWithParam<ShownCase> {};

}  // namespace

// Each unit comes from the reading itself and is rounded once; the value in
// the other unit is never computed back from the rounded input.
TEST_P(ReadingShown, EachUnitIsTheReadingRoundedOnce) {
  const ShownCase c = GetParam();
  LocaleGuard english{QLocale(QLocale::English, QLocale::UnitedStates)};
  const Reading r = Reading::fromCelsius(c.celsius, c.fahrenheitInput, c.places);
  EXPECT_TRUE(r.good);
  EXPECT_EQ(r.celsius, c.celsius) << "kept as read, for what carries the sensor's precision";
  EXPECT_EQ(r.input, c.input);
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.inputText, c.inputText);
  EXPECT_EQ(r.outputText, c.outputText);
  ASSERT_TRUE(r.decimalsCode().has_value());
  EXPECT_EQ(*r.decimalsCode(), QChar(u'\0' + c.code));
  // shownCelsius is whichever of input or output is in °C, so it follows the unit and does not
  // convert again.
  EXPECT_EQ(r.shownCelsius(), c.fahrenheitInput ? c.output : c.input);
}

// In these rows the decimals letter goes with the places: a for 1, b for 2, c for 3 and d for 4.
// For example, -0.5 × 9/5 + 32 = 31.1, written at three places.
INSTANTIATE_TEST_SUITE_P(Table, ReadingShown,
                         testing::Values(
                             // 48.686 °C with °F input: 119.63 °F and 48.69 °C, not 48.68 from 119.63.
                             ShownCase{48.686, true, 2, 119.63, 48.69, "119.63", "48.69", 'b'},
                             // 20.03 °C at one place: 68.1 °F and 20.0 °C, not 20.1 from 68.1.
                             ShownCase{20.03, true, 1, 68.1, 20.0, "68.1", "20.0", 'a'},
                             ShownCase{21.3125, false, 2, 21.31, 70.36, "21.31", "70.36", 'b'},
                             ShownCase{21.3125, true, 1, 70.4, 21.3, "70.4", "21.3", 'a'},
                             ShownCase{21.125, false, 2, 21.13, 70.03, "21.13", "70.03",
                                       'b'},  // halves away from zero
                             ShownCase{-0.5, false, 3, -0.5, 31.1, "-0.500", "31.100", 'c'},
                             ShownCase{-40.0, true, 4, -40.0, -40.0, "-40.0000", "-40.0000", 'd'},
                             ShownCase{100.0, false, 1, 100.0, 212.0, "100.0", "212.0", 'a'}));

TEST(Reading, TextsFollowTheLocaleAndTheNumbersDoNot) {
  for (const char* name : {"de_DE", "fr_FR", "de_CH", "ar_EG", "fa_IR"}) {
    SCOPED_TRACE(name);
    LocaleGuard pinned{QLocale(QString::fromLatin1(name))};
    const Reading r = Reading::fromCelsius(-21.3125, false, 2);
    const QString mark = QLocale().decimalPoint();
    // -21.3125 at two places gives the text -21 and 31 joined by the locale's mark, while the
    // number stays -21.31. -21.3125 × 9/5 + 32 = -6.3625, rounded to -6.36.
    EXPECT_EQ(r.inputText, "-21" + mark + "31");
    EXPECT_EQ(r.input, -21.31);
    EXPECT_EQ(r.output, -6.36);
  }
}

TEST(Reading, AFailedReadIsNoTemperature) {
  const Reading r = Reading::failed();
  EXPECT_FALSE(r.good);
  EXPECT_FALSE(r.decimalsCode().has_value());
}

TEST(Reading, AServersValueIsKeptAsSentAndTheOtherUnitRoundedHere) {
  LocaleGuard english{QLocale(QLocale::English, QLocale::UnitedStates)};
  // For 70.4 °F from a server, (70.4 − 32) × 5/9 = 21.333…, rounded here to the two places passed
  // last, giving 21.33. The empty places argument means there is no decimals letter.
  const Reading r = Reading::fromServer(70.4, true, std::nullopt, 2);
  EXPECT_TRUE(r.remote);
  EXPECT_EQ(r.input, 70.4);
  EXPECT_EQ(r.output, 21.33);
  EXPECT_FALSE(r.decimalsCode().has_value()) << "a letterless message says no places";
}
