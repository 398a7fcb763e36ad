#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MonitorFakes.h"
#include "logging/LogFields.h"
#include "monitor/AlarmRules.h"
#include "monitor/MonitorCycle.h"
#include "support/FakeClock.h"
#include "support/LocaleGuard.h"

namespace {

const QString kFirst = QStringLiteral("This is an auto-generated notification from Ostrela.\r\n\r\n");

// One reading against typed thresholds. Thresholds and expected texts are
// written with "." where the locale's decimal mark goes.
struct AlarmCase {
  const char* name;
  double celsius;
  bool fahrenheitInput;
  int places;
  const char* min;
  const char* max;
  bool celsiusLimits;
  const char* alert;   // the alert box's text; empty: no alert
  const char* logged;  // the log's above/below column
  const char* mail;    // the alarm e-mail's last line; empty: none
};

const AlarmCase kCases[] = {
    {"above a whole maximum", 25.9, false, 2, "", "25", true, "Above 25°C", "Above_25°C",
     "Temperature has risen above 25°C"},
    {"above a maximum with decimals", 25.9, false, 2, "", "25.85", true, "Above 25.85°C", "Above_25.85°C",
     "Temperature has risen above 25.85°C"},
    {"the decimals count for a minimum", 21.3125, false, 2, "21.2", "", true, "", "", ""},
    {"below a minimum with decimals", 21.1875, false, 2, "21.2", "", true, "Below 21.2°C", "Below_21.2°C",
     "Temperature has fallen below 21.2°C"},
    {"below zero", -0.5, false, 1, "0", "", true, "Below 0°C", "Below_0°C",
     "Temperature has fallen below 0°C"},
    {"the shown, rounded value is compared", 30.004, false, 2, "", "30", true, "", "", ""},
    {"°F limits read the °F value", 20.03, true, 1, "", "68.05", false, "Above 68.05°F", "Above_68.05°F",
     "Temperature has risen above 68.05°F"},
    {"°C limits with °F input read the °C value", 20.03, true, 1, "", "20.01", true, "", "", ""},
    {"a minimum equal to the maximum, at it", 20.0, false, 2, "20", "20", true, "", "", ""},
    {"a minimum equal to the maximum, above it", 20.01, false, 2, "20", "20", true, "Above 20°C",
     "Above_20°C", "Temperature has risen above 20°C"},
};

QString inLocale(const char* text, const QString& mark) {
  return QString::fromUtf8(text).replace(u'.', mark);
}

}  // namespace

// The same readings, typed thresholds and expected alarms, log columns, alert
// and e-mail texts in locales whose decimal mark and digits differ.
TEST(AlarmRulesInEveryLocale, ThresholdsCompareAsNumbers) {
  for (const char* localeName : {"C", "de_DE", "fr_FR", "de_CH", "ar_EG", "fa_IR"}) {
    LocaleGuard pinned{QLocale(QString::fromLatin1(localeName))};
    const QString mark = QLocale().decimalPoint();
    for (const AlarmCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << localeName << ": " << c.name);
      AlarmRig rig;
      auto& [log, state, clock, rules, box, mail] = rig;
      rules.setSettings(AlarmSettings::fromTexts(true, inLocale(c.min, mark), inLocale(c.max, mark),
                                                 c.celsiusLimits, QStringLiteral("0"), true));
      const Reading reading = Reading::fromCelsius(c.celsius, c.fahrenheitInput, c.places);

      rules.evaluate(reading);
      clock.advanceMs(1000);
      if (rules.delayTimer().isActive()) rules.delayTick();

      EXPECT_EQ(box.alertText, inLocale(c.alert, mark));
      const LogInputs line = logInputsFor(reading, c.fahrenheitInput, rules.settings(), rules.state());
      EXPECT_EQ(LogAboveOrBelow(line), inLocale(c.logged, mark));
      if (*c.mail) {
        ASSERT_EQ(mail.sent.size(), 1);
        EXPECT_EQ(mail.sent[0].body, kFirst + inLocale(c.mail, mark));
      } else {
        EXPECT_TRUE(mail.sent.isEmpty());
      }
    }
  }
}

TEST(AlarmRulesInEveryLocale, ReturnToNormalMailNamesTheTypedThreshold) {
  for (const char* localeName : {"C", "de_DE", "ar_EG"}) {
    SCOPED_TRACE(localeName);
    LocaleGuard pinned{QLocale(QString::fromLatin1(localeName))};
    const QString mark = QLocale().decimalPoint();
    AlarmRig rig;
    auto& [log, state, clock, rules, box, mail] = rig;
    rules.setSettings(AlarmSettings::fromTexts(true, "10", "25" + mark + "5", true, "0", true));
    rules.evaluate(Reading::fromCelsius(25.6, false, 1));
    clock.advanceMs(1000);
    rules.delayTick();
    ASSERT_EQ(rules.state().alertActive, 1);
    ASSERT_TRUE(box.sounding);

    rules.evaluate(Reading::fromCelsius(25.4, false, 1));
    EXPECT_FALSE(box.sounding) << "the evaluation ends the sound";
    rules.afterSoundBlock();
    EXPECT_EQ(rules.state().alertActive, 0);
    ASSERT_EQ(mail.sent.size(), 2);
    EXPECT_EQ(mail.sent[1].body,
              kFirst + "Temperature no longer exceeds threshold - has returned to below 25" + mark + "5°C");
  }
}

TEST(AlarmSettings, TypedThresholdsTakeTheLocalesMarkAndThePoint) {
  LocaleGuard german{QLocale(QLocale::German, QLocale::Germany)};
  const struct {
    const char* text;
    double value;
  } cases[] = {{"21,5", 21.5}, {"21.5", 21.5}, {"-0,5", -0.5}, {"21,5,3", 21.5}, {"abc", 0.0}, {",5", 0.5}};
  for (const auto& c : cases) {
    const AlarmSettings s = AlarmSettings::fromTexts(true, QString::fromUtf8(c.text), {}, true, "0", false);
    ASSERT_TRUE(s.limits.minimum.has_value()) << c.text;
    EXPECT_EQ(*s.limits.minimum, c.value) << c.text;
    EXPECT_FALSE(s.limits.maximum.has_value());
  }
  LocaleGuard persian{QLocale(QLocale::Persian, QLocale::Iran)};
  // Persian digits as a user types them.
  EXPECT_EQ(*AlarmSettings::fromTexts(true, QString::fromUtf8("۲۱٫۵"), {}, true, "0", false).limits.minimum,
            21.5);
}

// Without any sound player the rules pace the alert's blocks themselves, and
// the end of a block brings the decision: go on, or end with the return mail.
TEST(AlarmRulesPace, AnAlertWithoutSoundEndsAtTheEndOfItsBlock) {
  AlarmRig rig;
  auto& [log, state, clock, rules, box, mail] = rig;
  rules.setBlockLength(20);
  rules.setSettings(AlarmSettings::fromTexts(true, {}, "30", true, "0", true));
  rules.evaluate(Reading::fromCelsius(31.0, false, 1));
  rules.delayTick();
  ASSERT_EQ(rules.state().alertActive, 1);

  // Still out of range: each block's end starts the next.
  QSignalSpy ended(&rules, &AlarmRules::blockEnded);
  ASSERT_TRUE(ended.wait(5000));
  EXPECT_EQ(rules.state().alertActive, 1);
  EXPECT_TRUE(rules.sounding());

  // Back in range between two readings: the next block's end ends the alert.
  editAlarmState(rules, [](AlarmState& s) { s.evaluated = 29.0; });
  ASSERT_TRUE(ended.wait(5000));
  EXPECT_EQ(rules.state().alertActive, 0);
  EXPECT_FALSE(rules.sounding());
  ASSERT_EQ(mail.sent.size(), 2);
  EXPECT_TRUE(mail.sent[1].body.endsWith("has returned to below 30°C"));
}

// The service's hysteresis: a reading hovering at the maximum raises one
// alert and one alarm mail; the alert ends once the reading is that far back.
TEST(AlarmRulesHysteresis, AReadingHoveringAtALimitRaisesOneAlert) {
  AlarmRig rig;
  auto& [log, state, clock, rules, box, mail] = rig;
  AlarmSettings s = AlarmSettings::fromTexts(true, {}, "30", true, "0", true);
  s.hysteresis = 0.5;
  rules.setSettings(s);
  for (const double t : {30.2, 29.9, 30.1, 29.6, 30.3, 29.8}) {
    rules.evaluate(Reading::fromCelsius(t, false, 1));
    if (rules.delayTimer().isActive()) rules.delayTick();
    if (rules.sounding()) rules.soundBlockEnded();
    EXPECT_EQ(rules.state().alertActive, 1) << t;
  }
  rules.evaluate(Reading::fromCelsius(29.5, false, 1));  // the band's edge: back in range
  EXPECT_EQ(rules.state().alertActive, 0);
  ASSERT_EQ(mail.sent.size(), 2);
  EXPECT_TRUE(mail.sent[0].body.endsWith("has risen above 30°C"));
  EXPECT_TRUE(mail.sent[1].body.endsWith("has returned to below 30°C"));
}

TEST(AlarmRulesHysteresis, TheBandNeverKeepsAnAlertBetweenCloseLimits) {
  AlarmRig rig;
  auto& [log, state, clock, rules, box, mail] = rig;
  AlarmSettings s = AlarmSettings::fromTexts(true, "20", "20", true, "0", false);
  s.hysteresis = 0.5;
  rules.setSettings(s);
  rules.evaluate(Reading::fromCelsius(20.2, false, 1));
  rules.delayTick();
  ASSERT_EQ(rules.state().alertActive, 1);
  rules.evaluate(Reading::fromCelsius(20.0, false, 1));
  EXPECT_EQ(rules.state().alertActive, 0) << "equal limits leave no room for a band";
}
