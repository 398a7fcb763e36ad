/*
 * Tests the functions that build one log line from the converter's state, and the conversion to
 * and from Windows-1252 that the log uses. Two helpers prepare the inputs: showingCelsius fills in
 * the texts and flags the way the converter shows them, and withNumbers adds the parsed numbers
 * that come with them. Each threshold test therefore runs texts, then numbers, then
 * LogAboveOrBelow, as the program does. The other tests check the unit on each temperature field,
 * the alarm flags, the whole tab-separated line ending in CR LF, and both directions of the code
 * page.
 */
#include <gtest/gtest.h>

#include "logging/LogFields.h"
#include "logging/Windows1252.h"
#include "shared/LeadingNumber.h"

namespace {
// The numbers the monitoring core hands over with the texts: the shown value
// in the thresholds' unit and the thresholds' values.
LogInputs withNumbers(LogInputs in) {
  // The 'To' side holds Celsius exactly when the input is Fahrenheit.
  const bool celsiusIsTo = in.fahrenheitInput;
  // Picks the side that is in the thresholds' unit. For showingCelsius("35", "95"), celsiusIsTo is
  // false and thresholdsInCelsius is true, so they differ and fromText "35" is used; with
  // Fahrenheit thresholds they would match, and toText "95" would be used.
  const QString& shown = in.thresholdsInCelsius == celsiusIsTo ? in.toText : in.fromText;
  in.thresholdUnitValue = leadingNumber(shown);
  // An empty threshold text leaves that limit as LogInputs sets it by default, which gives the
  // one-sided cases their missing bound.
  if (!in.minText.isEmpty()) in.limits.minimum = leadingNumber(in.minText);
  if (!in.maxText.isEmpty()) in.limits.maximum = leadingNumber(in.maxText);
  return in;
}

// The converter showing `celsius` as its 'To' value when converting °F to °C
// (or as its 'From' value otherwise), alert on with °C thresholds.
LogInputs showingCelsius(const char* celsius, const char* fahrenheit, bool fahrenheitInput = false) {
  LogInputs in;
  in.fahrenheitInput = fahrenheitInput;
  // With Fahrenheit input the Fahrenheit text is the 'From' value and the Celsius text the 'To'
  // value, as the converter shows them.
  in.fromText = QString::fromUtf8(fahrenheitInput ? fahrenheit : celsius);
  in.toText = QString::fromUtf8(fahrenheitInput ? celsius : fahrenheit);
  in.alertEnabled = true;
  in.thresholdsInCelsius = true;
  return in;
}
}  // namespace

// Each value gets the unit of its own side and keeps its text as typed, so "95.0" does not become
// "95".
TEST(LogFields, ValuesCarryTheUnitOfTheirSide) {
  LogInputs in;
  in.fromText = "35";
  in.toText = "95";
  in.fahrenheitInput = false;
  EXPECT_EQ(LogTemp1(in), QString::fromUtf8("35°C"));
  EXPECT_EQ(LogTemp2(in), QString::fromUtf8("95°F"));
  in.fromText = "95.0";
  in.toText = "35.0";
  in.fahrenheitInput = true;
  EXPECT_EQ(LogTemp1(in), QString::fromUtf8("95.0°F"));
  EXPECT_EQ(LogTemp2(in), QString::fromUtf8("35.0°C"));
}

// The two "at" cases sit exactly on a bound and give an empty field, while 30.1 against 30 gives
// Above, so the comparison is strict. The last case shows that the field repeats the threshold
// text as typed, while the comparison uses the number taken from it.
TEST(LogFields, AboveOrBelowComparesStrictlyInTheThresholdUnit) {
  const struct {
    const char* name;
    LogInputs in;
    const char* minText;
    const char* maxText;
    const char* expected;
  } cases[] = {
      {"above max", showingCelsius("35", "95"), "10", "30", "Above_30°C"},
      {"at max", showingCelsius("30", "86"), "10", "30", ""},
      {"just above max", showingCelsius("30.1", "86.2"), "10", "30", "Above_30°C"},
      {"below min", showingCelsius("9.5", "49.1"), "10", "30", "Below_10°C"},
      {"at min", showingCelsius("10", "50"), "10", "30", ""},
      {"in range", showingCelsius("20", "68"), "10", "30", ""},
      {"only min, below", showingCelsius("-5", "23"), "0", "", "Below_0°C"},
      {"only min, above it", showingCelsius("50", "122"), "0", "", ""},
      {"only max, above", showingCelsius("31", "87.8"), "", "30", "Above_30°C"},
      {"only max, far below", showingCelsius("-40", "-40"), "", "30", ""},
      {"both empty", showingCelsius("99", "210.2"), "", "", ""},
      {"Celsius on the 'To' side", showingCelsius("35", "95", true), "10", "30", "Above_30°C"},
      {"threshold text kept as typed", showingCelsius("35", "95"), "10", "30.0 deg", "Above_30.0 deg°C"},
  };
  // The threshold texts are set before withNumbers runs, so the limits are parsed from this case's
  // texts and not from the base inputs.
  for (const auto& c : cases) {
    LogInputs in = c.in;
    in.minText = QString::fromUtf8(c.minText);
    in.maxText = QString::fromUtf8(c.maxText);
    EXPECT_EQ(LogAboveOrBelow(withNumbers(in)), QString::fromUtf8(c.expected)) << c.name;
  }
}

TEST(LogFields, FahrenheitThresholdsReadTheFahrenheitValue) {
  // 35 °C is 95 °F: above an 86 °F maximum, though 35 itself is below 86.
  for (bool fahrenheitInput : {false, true}) {
    LogInputs in = showingCelsius("35", "95", fahrenheitInput);
    // With Fahrenheit thresholds withNumbers reads "95" from whichever side holds it: toText when
    // fahrenheitInput is false, fromText when it is true. 95 is above 86, and within 50 to 100.
    in.thresholdsInCelsius = false;
    in.minText = "50";
    in.maxText = "86";
    EXPECT_EQ(LogAboveOrBelow(withNumbers(in)), QString::fromUtf8("Above_86°F")) << fahrenheitInput;
    in.maxText = "100";
    EXPECT_EQ(LogAboveOrBelow(withNumbers(in)), "") << fahrenheitInput;
  }
}

TEST(LogFields, AlertDisabledGivesNoThresholdField) {
  LogInputs in = showingCelsius("35", "95");
  in.minText = "10";
  in.maxText = "30";
  // With the alert off no field is given, although 35 is above the maximum of 30.
  in.alertEnabled = false;
  EXPECT_EQ(LogAboveOrBelow(withNumbers(in)), "");
}

TEST(LogFields, AlarmAndDismissalFlags) {
  LogInputs in;
  EXPECT_EQ(LogAlarmState(in), "");
  EXPECT_EQ(LogNoAdviseState(in), "");
  // alertActive is a number, not a flag; the test below shows that only the value 1 counts as an
  // alarm in force.
  in.alertActive = 1;
  in.alertDismissed = true;
  EXPECT_EQ(LogAlarmState(in), "Alarm");
  EXPECT_EQ(LogNoAdviseState(in), "Turned_off_Alarm");
  in.alertActive = 2;  // only 1 means in force
  EXPECT_EQ(LogAlarmState(in), "");
}

TEST(LogFields, LineHasSevenTabSeparatedFieldsAndCrLf) {
  LogInputs in = showingCelsius("35.0", "95.0");
  in.minText = "10";
  in.maxText = "30";
  in.alertActive = 1;
  // Gives the date as m/d/yy without leading zeros and the time zero-padded. The seventh field,
  // for dismissal, is empty here, so the line ends with a tab before CR LF.
  const QString line = logLine(withNumbers(in), QDateTime(QDate(2004, 3, 4), QTime(21, 5, 9)));
  EXPECT_EQ(line, QString::fromUtf8("3/4/04\t21:05:09\t35.0°C\t95.0°F\tAbove_30°C\tAlarm\t\r\n"));
}

TEST(Windows1252, MapsTheCodePageAndMarksTheRest) {
  const QString text =
      QString::fromUtf8("a°é€‘ŸÿĀ日") + QChar(0x0081) + QString::fromUtf8("😀") + QChar(0xD800) + "z";
  // Ā, 日, a C1 control, an emoji (one '?' for its surrogate pair) and a lone surrogate.
  EXPECT_EQ(toWindows1252(text), QByteArray("a\xB0\xE9\x80\x91\x9F\xFF") + QByteArray(5, '?') + "z");
}

TEST(Windows1252, LocaleSeparatorsAndDirectionMarksKeepTheFiguresReadable) {
  const struct {
    const char* text;
    QByteArray bytes;
  } cases[] = {
      {"-1\u066C234\u066B50", "-1,234.50"},  // Arabic and Persian separators
      {"-1\u202F234,50",
       "-1\xA0"
       "234,50"},  // French narrow no-break space
      {"-1\u2019234.50",
       "-1\x92"
       "234.50"},                                // Swiss apostrophe: in the code page
      {"13\u200F/12\u200F/2026", "13/12/2026"},  // a right-to-left date
      {"\u061C-12.5\u200E", "-12.5"},            // marks around a number
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE names the input text in any failure message.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(toWindows1252(QString::fromUtf8(c.text)), c.bytes);
  }
}

TEST(Windows1252, ReadsTheCodePageBack) {
  const QByteArray bytes("a\xB0\xE9\x80\x91\x9F\xFF\x81z", 9);
  EXPECT_EQ(fromWindows1252(bytes), QString::fromUtf8("a°é€‘Ÿÿ") + QChar(0x0081) + "z");
  // A round trip through both functions gives back the same three bytes.
  EXPECT_EQ(toWindows1252(fromWindows1252(QByteArray("\xB0\x80\x9C", 3))), QByteArray("\xB0\x80\x9C"));
}
