/*
 * Drives one MonitorCycle end to end against a simulated DS1621 sensor, a temporary log folder and
 * recording fakes, and checks what each tick emits and in what order. The fixture points the
 * views, the remote server and the publisher at the EventLog from its AlarmRig base. One list
 * therefore shows the sequence of status, display, send, chart, caption and publish steps. Tests
 * call configure before readOnce, because the port, units and log file come from the settings in
 * force at that point. Alarm settings go straight to the rules.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "MonitorFakes.h"
#include "logging/LogRecorder.h"
#include "monitor/MonitorCycle.h"
#include "publish/Publisher.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/SensorReader.h"
#include "support/FakeClock.h"
#include "support/LocaleGuard.h"

using namespace std::chrono_literals;

namespace {

// Publishes into the same event list, with the temperature or "null".
class OrderedPublisher final : public Publisher {
 public:
  explicit OrderedPublisher(EventLog& log) : log_(log) {}
  // Each publish is kept as a PublishedReading and also logged as a "published" event. A reading
  // without a Celsius value is logged as "null", so a failed read still has its place in the
  // order.
  void publish(const PublishedReading& r) override {
    readings.append(r);
    log_.add(QStringLiteral("published ") +
             (r.celsius ? QString::number(*r.celsius) : QStringLiteral("null")) + u' ' + r.status);
  }
  QList<PublishedReading> readings;

 private:
  EventLog& log_;
};

// The core with a simulated DS1621 on Com1 at 21.3125 °C and none on Com2.
class MonitorCycleTest : public testing::Test, protected AlarmRig {
 protected:
  // The factory is called with the configured port. Port 1 gets a chip reading 21.3125 °C, and any
  // other port gets a mode with no device present, so configure(2, ...) produces a failed read.
  // The simulator and the cycle both use 2 ms timings to keep waits short.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    cycle = std::make_unique<MonitorCycle>(
        state, clock, rules,
        [](int port) {
          auto sim = std::make_unique<Ds1621Simulator>(port, 2ms);
          if (port == 1)
            sim->setTemperature(21.3125);
          else
            sim->setMode(Ds1621Simulator::Mode::NoDeviceCtsLow);
          return std::unique_ptr<ModemLines>(std::move(sim));
        },
        dir.path(), 2ms);
    // The views follow the cycle before any tick, so the first status and reading events are
    // recorded too.
    views.follow(*cycle);
    cycle->setRemoteServer(&server);
    cycle->setPublisher(&publisher, {QStringLiteral("DS1621"), QStringLiteral("DS1621")});
  }

  void configure(int port, bool fahrenheit, int places) {
    MonitorSettings s;
    s.port = port;
    s.fahrenheitInput = fahrenheit;
    s.places = places;
    s.title = QStringLiteral("Lab");
    s.local = s.remote = s.server = true;
    s.logEnabled = true;
    cycle->setSettings(s);
    // Called after setSettings, so the log file is chosen with the new settings already in place.
    cycle->chooseLogFile();
  }

  void alarmAbove(const QString& max, int delay = 0) {
    // Sets only a maximum, in °C, with the delay passed as text. Even with a delay of 0, the tests
    // call delayTick to raise the alert.
    rules.setSettings(AlarmSettings::fromTexts(true, {}, max, true, QString::number(delay), true));
  }

  // One tick of the monitoring timer, waiting for its reading.
  void readOnce() {
    // Starts the cycle on first use, drives one tick by hand and blocks until the sensor reports.
    // Each call therefore yields exactly one reading or one failure.
    if (!cycle->running()) cycle->start();
    QSignalSpy spy(&cycle->sensor(), &SensorReader::readingReady);
    cycle->tick();
    ASSERT_TRUE(spy.wait(5000));
  }

  QList<QByteArray> logLines() const {
    QFile f(cycle->log().LogFileName);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The file ends with a newline, so splitting leaves an empty last element, which is removed.
    // Each remaining element is one logged reading.
    QList<QByteArray> lines = f.readAll().split('\n');
    lines.removeLast();
    return lines;
  }

  // Pinned to US English so that decimal points and number texts in the expected events stay
  // fixed.
  LocaleGuard english{QLocale(QLocale::English, QLocale::UnitedStates)};
  QTemporaryDir dir;
  RecordingViews views{log};
  RecordingServer server{log};
  OrderedPublisher publisher{log};
  std::unique_ptr<MonitorCycle> cycle;
};

}  // namespace

TEST_F(MonitorCycleTest, AReadingRunsEveryStepInItsOrder) {
  configure(1, false, 2);
  alarmAbove(QStringLiteral("20"));
  state.ClientConnected = true;
  state.TaskBarMode = 1;
  readOnce();
  rules.delayTick();
  ASSERT_EQ(rules.state().alertActive, 1);
  ASSERT_TRUE(rules.sounding());
  // An alert left sounding for over 5000 flashing ticks stops before the evaluation.
  editAlarmState(rules, [](AlarmState& s) { s.flashTicks = 5001; });
  log.events.clear();
  publisher.readings.clear();

  readOnce();

  // These are the second reading's events. 21.3125 at two places is shown as 21.31 and sent with
  // the letter b, and the caption joins the value, the unit and the title. There is no "alert
  // shown", because the alert was raised during the first reading, whose events were cleared.
  EXPECT_EQ(log.events, (QStringList{"status reading", "shown 21.31", "alert hidden", "sent b21.31",
                                     "chart 21.31", "caption 21.31°C Lab", "published 21.31 reading"}));
  EXPECT_TRUE(rules.state().dismissed);
  EXPECT_FALSE(box.sounding);
  EXPECT_FALSE(rules.sounding());
  EXPECT_EQ(rules.state().alertActive, 0);
  EXPECT_EQ(rules.state().evaluated, 21.31);
  ASSERT_EQ(logLines().size(), 2);
  // The line holds °C, then °F (21.3125 × 9/5 + 32 = 70.3625, written 70.36), then the above/below
  // column, then the dismissal note.
  EXPECT_TRUE(
      logLines()[1].contains("21.31\xB0"
                             "C\t70.36\xB0"
                             "F\tAbove_20\xB0"
                             "C\t\tTurned_off_Alarm"))
      << logLines()[1].constData();
  EXPECT_EQ(mail.sent.size(), 1) << "the alarm mail only: a dismissed alert sends no return mail";
  ASSERT_EQ(publisher.readings.size(), 1);
  EXPECT_EQ(publisher.readings[0].fahrenheit, 70.36);
  EXPECT_EQ(publisher.readings[0].label, "Lab");
}

TEST_F(MonitorCycleTest, TheFahrenheitInputIsSentWithItsLetters) {
  configure(1, true, 1);
  state.ClientConnected = true;
  readOnce();
  // With °F input at one place, 21.3125 °C becomes 70.3625 °F, shown as 70.4 and sent as fa70.4.
  EXPECT_TRUE(log.events.contains("sent fa70.4"));
  EXPECT_EQ(publisher.readings[0].celsius, 21.3) << "°C from the reading, not back from 70.4";
}

// A missing chip with a maximum of -10: nothing read is no temperature.
TEST_F(MonitorCycleTest, AFailedFirstReadRaisesNoAlarmAndPublishesNoTemperature) {
  configure(2, false, 2);
  alarmAbove(QStringLiteral("-10"));
  state.ClientConnected = true;
  readOnce();

  EXPECT_EQ(views.status, "can't read");
  EXPECT_FALSE(cycle->running()) << "a failed read stops monitoring";
  EXPECT_TRUE(views.readings.isEmpty());
  EXPECT_FALSE(rules.state().exceedStarted);
  EXPECT_FALSE(rules.delayTimer().isActive()) << "no delay is counted";
  EXPECT_EQ(rules.state().alertActive, 0);
  EXPECT_TRUE(mail.sent.isEmpty());
  // A failed read is still published once, with both temperatures empty and the status text in
  // place of a value.
  ASSERT_EQ(publisher.readings.size(), 1);
  EXPECT_FALSE(publisher.readings[0].celsius.has_value());
  EXPECT_FALSE(publisher.readings[0].fahrenheit.has_value());
  EXPECT_EQ(publisher.readings[0].status, "can't read");
  ASSERT_EQ(logLines().size(), 1);
  EXPECT_FALSE(logLines()[0].contains("Above"));
}

TEST_F(MonitorCycleTest, AFailedLaterReadKeepsTheLastGoodReadingForTheAlarmAndTheLog) {
  configure(1, false, 2);
  // A 5 second delay keeps the first reading above 20 in its delay: the episode has started but no
  // alert is raised yet.
  alarmAbove(QStringLiteral("20"), 5);
  state.ClientConnected = true;
  readOnce();
  ASSERT_TRUE(rules.state().exceedStarted);
  const QDateTime episodeStart = rules.exceedStart();

  // Switching to port 2 makes the next read fail, while the clock moves on by only 2 s, which is
  // still inside the delay.
  configure(2, false, 2);
  clock.advanceMs(2000);
  log.events.clear();
  readOnce();

  // The alarm goes on with 21.31: the episode keeps its start and its delay.
  EXPECT_TRUE(rules.state().exceedStarted);
  EXPECT_EQ(rules.exceedStart(), episodeStart);
  EXPECT_TRUE(rules.delayTimer().isActive());
  // Logged, charted and sent once more as it was, without its decimals letter.
  EXPECT_EQ(log.events,
            (QStringList{"status can't read", "sent 21.31", "chart 21.31", "published null can't read"}));
  ASSERT_EQ(logLines().size(), 2);
  EXPECT_TRUE(
      logLines()[1].contains("21.31\xB0"
                             "C\t70.36\xB0"
                             "F\tAbove_20\xB0"
                             "C"))
      << logLines()[1].constData();
}

TEST_F(MonitorCycleTest, AServersReadingSetsTheUnitAndPlacesAndIsNotSentOn) {
  configure(1, false, 2);
  state.ClientConnected = true;
  remote::Reading message;
  message.fahrenheit = true;
  message.places = 1;
  message.value = 70.4;
  message.digitsAfterSeparator = 1;
  cycle->takeServerReading(message);

  // A server reading is shown, charted and published with its Celsius value and an empty status.
  // No "sent" event appears, so it is not passed on to clients.
  EXPECT_EQ(log.events, (QStringList{"shown 70.4", "chart 70.4", "published 21.3 "}));
  EXPECT_TRUE(cycle->settings().fahrenheitInput);
  EXPECT_EQ(cycle->settings().places, 1);
  ASSERT_TRUE(cycle->shown().has_value());
  // (70.4 − 32) × 5/9 = 21.33…, which rounds to 21.3 at the server's one place.
  EXPECT_EQ(cycle->shown()->shownCelsius(), 21.3) << "at the server's places";
}

TEST_F(MonitorCycleTest, LogNoticesComeOnceWhenLinesAreLostAndOnceWhenTheyGoInAgain) {
  configure(1, false, 2);
  const QString file = cycle->log().LogFileName;
  QFile::remove(file);
  // A folder at the log file's path makes every write fail. Two reads check that the failure
  // notice comes once, and removing the folder then brings one "again" notice.
  ASSERT_TRUE(QDir().mkdir(file));  // a folder where the file should be
  readOnce();
  readOnce();
  ASSERT_EQ(views.notices.size(), 1);
  EXPECT_TRUE(views.notices[0].startsWith("Log:Readings cannot be written"));
  ASSERT_TRUE(QDir().rmdir(file));
  readOnce();
  ASSERT_EQ(views.notices.size(), 2);
  EXPECT_TRUE(views.notices[1].contains("again"));
}

// The service reads on after a failure and says the failure and the return once each.
TEST_F(MonitorCycleTest, ReadingOnAfterAFailureSaysTheFailureAndTheReturnOnce) {
  // With read-on enabled, a failure does not stop monitoring. readsFailing and readsAgain fire
  // only on a change, as the repeated reads on each port show.
  cycle->setReadOnAfterFailure(true);
  QSignalSpy failing(cycle.get(), &MonitorCycle::readsFailing);
  QSignalSpy again(cycle.get(), &MonitorCycle::readsAgain);
  configure(2, false, 2);
  readOnce();
  readOnce();
  EXPECT_TRUE(cycle->running()) << "still reading at its rate";
  ASSERT_EQ(failing.size(), 1);
  EXPECT_EQ(failing.at(0).at(0).toString(), "bus error");  // no chip answers on Com2
  EXPECT_TRUE(again.isEmpty());
  configure(1, false, 2);
  readOnce();
  readOnce();
  EXPECT_EQ(failing.size(), 1);
  EXPECT_EQ(again.size(), 1);
  EXPECT_EQ(views.status, "reading");
}
