// One sensor's monitor on numbers: the alarm's course from readings, the
// delay, dismissal, the hysteresis band and the long alert's switch-off, with
// the fake clock and a recording alert box.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "MonitorFakes.h"
#include "monitor/SensorMonitor.h"
#include "sensor/SensorFactories.h"

namespace {

// One step of a case: "r31.5" a reading in °C, "t1000" the delay timer's tick
// after so many ms, "d" the user dismisses the alert, "e" the sound block
// ends, "f5001" the alert has flashed so many times.
struct MonitorCase {
  const char* name;
  const char* min;
  const char* max;
  const char* delay;
  double hysteresis;
  QStringList steps;
  bool alertActive;    // at the end
  bool dismissed;      // at the end
  QStringList events;  // what the alert box saw, in order
  int mails;           // alarm and return e-mails handed over
};

const MonitorCase kCases[] = {
    {"raised after its delay", "", "30", "2", 0, {"r31", "t1000", "t1000"}, true, false, {"alert shown"}, 1},
    {"a short excursion raises nothing",
     "",
     "30",
     "5",
     0,
     {"r35", "t1000", "t1000", "r25", "t1000"},
     false,
     false,
     {},
     0},
    {"at the limit is inside", "10", "30", "0", 0, {"r30", "r10"}, false, false, {}, 0},
    {"below the minimum", "10", "", "0", 0, {"r9.9", "t1000"}, true, false, {"alert shown"}, 1},
    {"dismissed: no new alert until back in range",
     "",
     "30",
     "0",
     0,
     {"r31", "t1000", "d", "e", "r32", "t1000"},
     false,
     true,
     {"alert shown", "alert hidden"},
     1},
    {"back in range forgets the dismissal",
     "",
     "30",
     "0",
     0,
     {"r31", "t1000", "d", "e", "r25", "r31", "t1000"},
     true,
     false,
     {"alert shown", "alert hidden", "alert shown"},
     2},
    {"inside the band the alert goes on",
     "",
     "30",
     "0",
     1,
     {"r31", "t1000", "r29.5", "e"},
     true,
     false,
     {"alert shown"},
     1},
    {"past the band the alert ends with its return mail",
     "",
     "30",
     "0",
     1,
     {"r31", "t1000", "r28.9"},
     false,
     false,
     {"alert shown", "alert hidden"},
     2},
    {"5000 flashes are not yet too many",
     "",
     "30",
     "0",
     0,
     {"r31", "t1000", "f5000", "r31"},
     true,
     false,
     {"alert shown"},
     1},
    {"past 5000 flashes the alert switches itself off",
     "",
     "30",
     "0",
     0,
     {"r31", "t1000", "f5001", "r31"},
     false,
     true,
     {"alert shown", "alert hidden"},
     1},
};

class SensorMonitorTable : public testing::TestWithParam<MonitorCase> {
 protected:
  QTemporaryDir dir;
  EventLog log;
  ProgramState state;
  FakeClock clock;
  RecordingViews views{log};
  SensorMonitor monitor{state, clock, {simulatedSensorFactory(20.0), dir.path()}};
  RecordingAlertBox box{log, monitor.alarm()};
  RecordingMail mail;
};

}  // namespace

TEST_P(SensorMonitorTable, TheAlarmFollowsTheReadings) {
  const MonitorCase& c = GetParam();
  AlarmRules& rules = monitor.alarm();
  rules.mailer().setTransport(&mail);
  AlarmSettings settings = AlarmSettings::fromTexts(
      true, QString::fromLatin1(c.min), QString::fromLatin1(c.max), true, QString::fromLatin1(c.delay), true);
  settings.hysteresis = c.hysteresis;
  rules.setSettings(settings);
  for (const QString& step : c.steps) {
    const QString arg = step.mid(1);
    switch (step.at(0).toLatin1()) {
      case 'r':
        rules.autoSwitchOff();
        rules.evaluate(Reading::fromCelsius(arg.toDouble(), false, 1));
        break;
      case 't':
        clock.advanceMs(arg.toInt());
        if (rules.delayTimer().isActive()) rules.delayTick();
        break;
      case 'd':
        rules.dismiss();
        break;
      case 'e':
        if (rules.sounding()) rules.soundBlockEnded();
        break;
      case 'f':
        while (rules.state().flashTicks < arg.toInt()) rules.flashTick();
        break;
    }
  }
  QStringList alertEvents;
  for (const QString& e : log.events)
    if (e.startsWith(QLatin1String("alert "))) alertEvents << e;
  EXPECT_EQ(rules.state().alertActive, c.alertActive);
  EXPECT_EQ(rules.state().dismissed, c.dismissed);
  EXPECT_EQ(alertEvents, c.events);
  EXPECT_EQ(mail.sent.size(), c.mails);
}

INSTANTIATE_TEST_SUITE_P(Cases, SensorMonitorTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MonitorCase>& info) {
                           QString name = QString::fromLatin1(info.param.name);
                           name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                        QStringLiteral("_"));
                           return name.toStdString();
                         });
