/*
 * Tests the Form3 panel against fake hosts, a fake clock, a fake player and a simulated DS1621
 * sensor on modem lines, with its settings and log files kept in a temporary folder. Each fixture
 * builds Form4 and Form3 over the same state, messages and hosts. load() reads the settings file,
 * close() applies the chosen mode, and Timer1_Timer() starts a reading that arrives later through
 * the SensorReader's readingReady signal. LineGate and GatedLines hold the sensor's CTS reads so
 * that a reading can be kept on the bus for as long as a test needs. SlowLines slows the line
 * operations down, and the other fixtures swap in a missing sensor or a missing serial device.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "alarm/AlarmHost.h"
#include "alarm/Form4.h"
#include "sensor/Ds1621.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/SensorFactories.h"
#include "sensor/SensorReader.h"
#include "shared/OptionButtons.h"
#include "shared/ProgramState.h"
#include "support/FakeClock.h"
#include "support/FakeSoundPlayer.h"
#include "support/RecordingMessages.h"
#include "vovoviz/Form3.h"
#include "vovoviz/MonitorHost.h"

using namespace std::chrono_literals;

namespace {

// Stands in for the main panel and the application object.
struct FakeHosts : MonitorHost, AlarmHost {
  bool fahrenheit = false;
  QString decimals = "2";
  QString from = "0";
  QString to = " ";
  // Starts as E:noinitialize so that a test can see whether load() or close() wrote a status.
  QString status = "E:noinitialize";
  // A marker value, so a mode that leaves the title label alone can be told apart from one that
  // sets it to an empty string.
  QString titleLabel = "untouched";
  QStringList shown;
  QString alarmLabel;
  int chartPoints = 0;
  int captionUpdates = 0;

  bool mainFahrenheitInput() const override { return fahrenheit; }
  QString mainDecimalsText() const override { return decimals; }
  QString mainFromText() const override { return from; }
  QString mainToText() const override { return to; }
  // Also overwrites from, so mainFromText() returns the last reading shown after this call.
  void showReading(const QString& text) override {
    from = text;
    shown.append(text);
  }
  void setStatus(const QString& text) override { status = text; }
  void setTitleLabel(const QString& text) override { titleLabel = text; }
  void addChartPoint() override { ++chartPoints; }
  void updateTaskBarCaption() override { ++captionUpdates; }
  QString thermometerTitle() const override { return {}; }
  void setAlarmLabel(const QString& text) override { alarmLabel = text; }
  void unloadProgram() override {}
};

// Holds every bus read while closed, so a reading lasts as long as a test wants.
class LineGate {
 public:
  // Wakes every read that is blocked in pass(); each one rechecks open_ under the mutex before it
  // goes on.
  void setOpen(bool open) {
    std::lock_guard lock(mutex_);
    open_ = open;
    changed_.notify_all();
  }
  // Returns at once while the gate is open. While it is closed, this blocks the reader's thread
  // until setOpen(true) is called or 10 seconds pass, and then returns either way.
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [this] { return open_; });  // bounded: a failing test ends
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Open by default, so readings run freely until a test closes the gate.
  bool open_ = true;
};

// The simulated sensor's lines behind the gate.
class GatedLines final : public ModemLines {
 public:
  GatedLines(std::unique_ptr<ModemLines> lines, std::shared_ptr<LineGate> gate)
      : lines_(std::move(lines)), gate_(std::move(gate)) {}
  void open() override { lines_->open(); }
  void close() override { lines_->close(); }
  bool isOpen() const override { return lines_->isOpen(); }
  void setDtr(bool high) override { lines_->setDtr(high); }
  void setRts(bool high) override { lines_->setRts(high); }
  // Only CTS reads wait at the gate. A closed gate therefore holds a reading at its next sensor
  // read, while DTR and RTS changes still go through.
  bool cts() override {
    gate_->pass();
    return lines_->cts();
  }
  int portNumber() const override { return lines_->portNumber(); }

 private:
  std::unique_ptr<ModemLines> lines_;
  std::shared_ptr<LineGate> gate_;
};

class Form3Fixture : public ::testing::Test {
 protected:
  // The simulator reads 21.3125 unless a test passes another temperature; nullopt leaves its
  // temperature unset. The factory lambda is called with a port number and wraps each new
  // simulator in GatedLines that share this fixture's gate.
  explicit Form3Fixture(std::optional<double> celsius = 21.3125,
                        Ds1621Simulator::Mode mode = Ds1621Simulator::Mode::Device)
      : form4(state, messages, hosts, clock, player, player, nullptr, dir.path()),
        form3(
            state, messages, hosts, clock, form4,
            [celsius, mode, gate = gate](int port) {
              auto sim = std::make_unique<Ds1621Simulator>(port, 2ms);
              sim->setMode(mode);
              if (celsius) sim->setTemperature(*celsius);
              return std::unique_ptr<ModemLines>(std::make_unique<GatedLines>(std::move(sim), gate));
            },
            dir.path(), 2ms) {
    player.autoFinish = true;
  }

  // Takes any port factory, for fixtures that replace the gated simulator.
  explicit Form3Fixture(ModemLinesFactory ports)
      : form4(state, messages, hosts, clock, player, player, nullptr, dir.path()),
        form3(state, messages, hosts, clock, form4, std::move(ports), dir.path(), 2ms) {
    player.autoFinish = true;
  }

  void writeSettings(const QByteArray& text) {
    // Written into the same folder that both forms were given, which is where load() looks.
    QFile f(QDir(dir.path()).filePath("zi_dudezezoziv.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // Form4 loads before Form3, and both read from the same folder.
  void load() {
    form4.load();
    form3.load(dir.path());
  }

  // One tick of the monitoring timer, waiting for its reading to arrive.
  void tick() {
    // The spy is made before the tick, so a reading that arrives quickly is still counted; wait()
    // runs the event loop for up to 5 seconds.
    QSignalSpy spy(&form3.MSComm1(), &SensorReader::readingReady);
    form3.Timer1_Timer();
    ASSERT_TRUE(spy.wait(5000));
  }

  // gate and dir are declared before form4 and form3. Members are built in declaration order, so
  // both exist when the constructors' initialisers use gate and dir.path(). Moving them below the
  // forms would use them before they are built.
  std::shared_ptr<LineGate> gate = std::make_shared<LineGate>();
  QTemporaryDir dir;
  ProgramState state;
  RecordingMessages messages;
  FakeHosts hosts;
  FakeClock clock;
  FakePlayer player;
  Form4 form4;
  Form3 form3;
};

class NoSensorFixture : public Form3Fixture {
 protected:
  // No temperature, and a mode with CTS held low, so the reading fails as the failure test
  // expects.
  NoSensorFixture() : Form3Fixture(std::nullopt, Ds1621Simulator::Mode::NoDeviceCtsLow) {}
};

// A USB adapter's pace: every line operation takes 1 ms, so a reading far
// outlasts a short refresh interval. Notes any operation that overlaps another.
class SlowLines final : public ModemLines {
 public:
  SlowLines(std::unique_ptr<ModemLines> inner, std::shared_ptr<std::atomic<bool>> overlapped)
      : inner_(std::move(inner)), overlapped_(std::move(overlapped)) {}
  void open() override {
    slowly([&] { inner_->open(); });
  }
  void close() override { inner_->close(); }
  bool isOpen() const override { return inner_->isOpen(); }
  void setDtr(bool high) override {
    slowly([&] { inner_->setDtr(high); });
  }
  void setRts(bool high) override {
    slowly([&] { inner_->setRts(high); });
  }
  bool cts() override {
    bool level = false;
    slowly([&] { level = inner_->cts(); });
    return level;
  }
  int portNumber() const override { return inner_->portNumber(); }

 private:
  // Counts the calls in progress and sets the shared flag when one starts before another has
  // ended. The 1 ms sleep lies inside the counted span, so calls that overlap in time are likely
  // to be seen together.
  template <typename F>
  void slowly(F&& operation) {
    static std::atomic<int> active{0};
    if (++active > 1) *overlapped_ = true;
    std::this_thread::sleep_for(1ms);
    operation();
    --active;
  }
  std::unique_ptr<ModemLines> inner_;
  std::shared_ptr<std::atomic<bool>> overlapped_;
};

class SlowAdapterFixture : public Form3Fixture {
 protected:
  // An ungated simulator at 21.3125 behind SlowLines. Every line object it makes reports to the
  // one static flag.
  SlowAdapterFixture()
      : Form3Fixture([overlapped = overlapped](int port) {
          auto sim = std::make_unique<Ds1621Simulator>(port, 2ms);
          sim->setTemperature(21.3125);
          return std::unique_ptr<ModemLines>(std::make_unique<SlowLines>(std::move(sim), overlapped));
        }) {}
  // Static, so the lambda in the mem-initializer can capture it before any member of this derived
  // fixture exists. It outlives each test, so the test resets it first.
  static inline std::shared_ptr<std::atomic<bool>> overlapped = std::make_shared<std::atomic<bool>>(false);
};

// Real serial ports, Com2 on a device that does not exist.
class MissingDeviceFixture : public Form3Fixture {
 protected:
  // Real serial ports, where port 2 maps to a path that does not exist.
  MissingDeviceFixture() : Form3Fixture(serialPortFactory({{2, "/nonexistent/ostrela-adapter"}})) {}
};

}  // namespace

// 1100 ms is the interval the 1-second choice gives, as the refresh test also shows. The empty
// status proves load() replaced FakeHosts' starting text.
TEST_F(Form3Fixture, StartsWithEveryChoiceOffWithoutASettingsFile) {
  load();
  EXPECT_FALSE(form3.Check2->isChecked());
  EXPECT_FALSE(form3.option_com1->isChecked());
  EXPECT_EQ(form3.Timer1.interval(), 1100);
  EXPECT_FALSE(form3.Timer1.isActive());
  EXPECT_TRUE(form3.OpMFile->isChecked());
  EXPECT_EQ(form3.MSComm1().commPort(), 1);
  EXPECT_EQ(hosts.status, "");
  EXPECT_TRUE(form3.Label2->text().startsWith("Name of this PC: "));
  EXPECT_TRUE(form3.Label3->text().startsWith("IP Address of this PC: "));
}

// The section name here is lower case, options are set with -1, and Check2 is set with 1, which
// gives Checked. TitleTxt and TxtPCName stay empty even though the file names captions for them,
// and the master-file option wins over OpNewFile.
TEST_F(Form3Fixture, SettingsFileChoosesPortRateAndCaptions) {
  writeSettings(
      "[arb]\nfileid=thermo\n"
      "form3.option_30_sec.value=-1\n"
      "form3.option_com2.value=-1\n"
      "form3.OpNewFile.value=-1\n"
      "Form3.Frame5.Caption=Logbook\n"
      "form3.Check2.value=1\n"
      "form3.TitleTxt.caption=Lab\nform3.TitleTxt.value=1\n"
      "form3.TxtPCName.caption=server\n");
  load();
  EXPECT_EQ(form3.Timer1.interval(), 30000);
  EXPECT_EQ(form3.MSComm1().commPort(), 2);
  EXPECT_TRUE(form3.OpMFile->isChecked());  // the load always ends on the master file
  EXPECT_EQ(form3.Frame5->title(), "Logbook");
  EXPECT_EQ(form3.Check2->checkState(), Qt::Checked);
  EXPECT_FALSE(form3.Timer1.isActive());
  EXPECT_EQ(form3.TitleTxt->text(), "");
  EXPECT_EQ(form3.TxtPCName->text(), "");
}

// Clicking an option changes the timer interval and the port at once, without the panel being
// closed.
TEST_F(Form3Fixture, RefreshRateFollowsTheOptionsAtOnce) {
  load();
  form3.option_5_sec->click();
  EXPECT_EQ(form3.Timer1.interval(), 5000);
  form3.option_1_sec->click();
  EXPECT_EQ(form3.Timer1.interval(), 1100);
  form3.option_com3->click();
  EXPECT_EQ(form3.MSComm1().commPort(), 3);
}

// Each row gives the Check2, ChkRemMon, OpServer and OpClient states and the title text, then what
// closing must leave: the status, whether the monitoring and winsock timers run, the title label,
// and whether a refusal is shown. An empty title gives Local alone, two blanks give "Local: ", and
// " Lab " is trimmed to "Local: Lab".
TEST_F(Form3Fixture, ClosingAppliesTheChosenMode) {
  struct Case {
    bool L, R, S, C;
    const char* title;
    const char* status;
    bool timer, winsock;
    const char* titleLabel;
    bool refused;
  };
  const Case cases[] = {
      {true, false, false, false, "", "waiting", true, false, "Local", false},
      {true, false, false, false, " Lab ", "waiting", true, false, "Local: Lab", false},
      {true, false, false, false, "  ", "waiting", true, false, "Local: ", false},
      {true, true, true, false, "Lab", "waiting", true, false, "Server: Lab", false},
      {true, true, false, true, "", "", false, true, "Client", false},
      {true, true, false, false, "", "", false, false, "untouched", false},
      {false, true, false, true, "Lab", "", false, true, "Client: Lab", false},
      {false, true, true, false, "Lab", "", false, false, "", true},
      {false, false, false, false, " Lab ", "", false, false, "Lab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.L << c.R << c.S << c.C << " '" << c.title << "'");
    // Reset for each row, so that "untouched" proves this row left the label alone and the message
    // count belongs to this row.
    hosts.titleLabel = "untouched";
    messages.shown.clear();
    form3.Check2->setChecked(c.L);
    form3.ChkRemMon->setChecked(c.R);
    form3.OpServer->setChecked(c.S);
    form3.OpClient->setChecked(c.C);
    // setChecked(false) does not clear a checked auto-exclusive radio button, so deselectOption is
    // used when neither role is wanted.
    if (!c.S && !c.C) {
      deselectOption(form3.OpServer);
      deselectOption(form3.OpClient);
    }
    form3.TitleTxt->setText(c.title);
    form3.show();
    form3.close();
    EXPECT_FALSE(form3.isVisible());
    EXPECT_EQ(hosts.status, c.status);
    EXPECT_EQ(form3.Timer1.isActive(), c.timer);
    EXPECT_EQ(form3.WinsockTimer.isActive(), c.winsock);
    EXPECT_EQ(hosts.titleLabel, c.titleLabel);
    ASSERT_EQ(messages.shown.size(), c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_EQ(messages.shown[0].title, "Settings");
      EXPECT_EQ(messages.shown[0].text, "Cannot set As Server as\r\nLocal Vovovizing Not Enabled");
      EXPECT_EQ(messages.shown[0].icon, UserMessages::Icon::Information);
      EXPECT_FALSE(form3.ChkRemMon->isChecked());
    }
    // Stops both timers so that the next row starts idle.
    form3.stopMonitoring();
    form3.WinsockTimer.stop();
  }
}

// At 21.3125, two places give 21.31 and four give 21.3125. In Fahrenheit, 21.3125 × 9/5 + 32 =
// 70.3625, which shows as 70.4 at one place and 70.363 at three. The unit and place count are read
// from the hosts again at each tick.
TEST_F(Form3Fixture, AReadingIsShownInTheConvertersUnitAndPlaces) {
  load();
  struct Case {
    bool fahrenheit;
    const char* decimals;
    const char* shown;
  } cases[] = {{false, "2", "21.31"}, {true, "1", "70.4"}, {false, "4", "21.3125"}, {true, "3", "70.363"}};
  // Ticking Check2 and then closing the panel starts monitoring.
  form3.Check2->setChecked(true);
  form3.close();
  for (const Case& c : cases) {
    hosts.fahrenheit = c.fahrenheit;
    hosts.decimals = c.decimals;
    tick();
    EXPECT_EQ(hosts.shown.last(), c.shown);
    EXPECT_EQ(hosts.status, "reading");
  }
  EXPECT_TRUE(form3.Timer1.isActive());
}

TEST_F(Form3Fixture, AReadingLongerThanTheIntervalIsFollowedByTheNextAtOnce) {
  load();
  form3.Check2->setChecked(true);
  form3.close();
  QSignalSpy readings(&form3.MSComm1(), &SensorReader::readingReady);
  QSignalSpy ticks(&form3.Timer1, &QTimer::timeout);

  // The first reading stays on the bus while several ticks come and go.
  gate->setOpen(false);
  // Ticks every 10 ms while the first reading is held, so at least three ticks fall inside that
  // one reading.
  form3.Timer1.setInterval(10);
  QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 5000);
  EXPECT_TRUE(form3.MSComm1().isBusy());
  EXPECT_TRUE(readings.isEmpty());        // never two at a time
  form3.Timer1.setInterval(3600 * 1000);  // no further tick during the test

  // Releasing the gate lets the held reading finish. The missed ticks must leave exactly one
  // follow-up reading, which starts as soon as the held one ends.
  gate->setOpen(true);
  ASSERT_TRUE(readings.wait(5000));
  EXPECT_EQ(hosts.shown, QStringList{"21.31"});
  EXPECT_TRUE(form3.MSComm1().isBusy());  // the next one started without waiting for a tick

  // The missed ticks gave that one reading and no queue of others.
  ASSERT_TRUE(readings.wait(5000));
  // Two readings in all: the held one and a single follow-up for all the missed ticks.
  EXPECT_EQ(hosts.shown.size(), 2);
  EXPECT_FALSE(form3.MSComm1().isBusy());
  EXPECT_TRUE(form3.Timer1.isActive());
}

// The second tick comes while the first reading is held. After stopMonitoring, the held reading
// still completes, but it is not shown and the missed tick starts no new reading.
TEST_F(Form3Fixture, AMissedTickStartsNothingOnceMonitoringStopped) {
  load();
  form3.Check2->setChecked(true);
  form3.close();
  QSignalSpy readings(&form3.MSComm1(), &SensorReader::readingReady);
  gate->setOpen(false);
  form3.Timer1_Timer();
  form3.Timer1_Timer();  // missed
  form3.stopMonitoring();
  gate->setOpen(true);
  ASSERT_TRUE(readings.wait(5000));
  EXPECT_FALSE(form3.MSComm1().isBusy());
  EXPECT_TRUE(hosts.shown.isEmpty());
}

// With no sensor and Check3 ticked, the failed tick stops the timer and shows nothing. It still
// writes exactly one log line built from the hosts' from and to texts.
TEST_F(NoSensorFixture, AFailedReadStopsMonitoringButStillLogsOnce) {
  load();
  form3.Check2->setChecked(true);
  form3.Check3->setChecked(true);
  form3.close();
  // from is given as a Fahrenheit value and to as a Celsius one; the log line tags each with its
  // unit letter.
  hosts.from = "70.0";
  hosts.to = "21.1";
  hosts.fahrenheit = true;
  tick();
  EXPECT_EQ(hosts.status, "can't read");
  EXPECT_FALSE(form3.Timer1.isActive());
  EXPECT_TRUE(hosts.shown.isEmpty());
  QFile log(form3.logFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  ASSERT_EQ(lines.size(), 2);  // one line and the empty rest after its end
  EXPECT_TRUE(
      lines[0].contains("70.0\xB0"
                        "F\t21.1\xB0"
                        "C"));
}

// AlarmMnuCmnd_Click unticks the armed alarm box and clears AlertDismissed before showing Form4
// application-modal. hide() keeps the window from outliving the test.
TEST_F(Form3Fixture, OpeningTheAlarmMenuDisarmsTheAlarm) {
  load();
  form4.Text2->setText("30");
  form4.Check1->setChecked(true);
  state.AlertDismissed = true;
  form3.AlarmMnuCmnd_Click();
  EXPECT_FALSE(form4.Check1->isChecked());
  EXPECT_FALSE(state.AlertDismissed);
  EXPECT_TRUE(form4.isVisible());
  EXPECT_EQ(form4.windowModality(), Qt::ApplicationModal);
  form4.hide();
}

TEST_F(Form3Fixture, GreyedCheckBoxesFromTheSettingsFileCountAsOff) {
  // Only a ticked box is 1; a greyed one (2) enables nothing.
  writeSettings("[ARB]\nFileId=therm\nform3.Check2.value=2\nform3.Check3.value=2\n");
  load();
  ASSERT_EQ(form3.Check2->checkState(), Qt::PartiallyChecked);
  form3.TitleTxt->setText("Lab");
  form3.close();
  // A greyed Check2 neither starts monitoring nor sets a status. The title label gets the bare
  // title, and no log file is chosen.
  EXPECT_FALSE(form3.Timer1.isActive());
  EXPECT_EQ(hosts.status, "");
  EXPECT_EQ(hosts.titleLabel, "Lab");  // neither local nor remote
  EXPECT_EQ(form3.logFileName(), "");
}

TEST_F(Form3Fixture, NoPortChosenMeansPortOneAndTheTimerStops) {
  load();
  form3.option_com3->click();
  form3.Check2->setChecked(true);
  form3.close();
  ASSERT_TRUE(form3.Timer1.isActive());
  // With no port choice left, SetCommPort falls back to port 1 and stops the running timer.
  deselectOption(form3.option_com3);
  form3.SetCommPort();
  EXPECT_EQ(form3.MSComm1().commPort(), 1);
  EXPECT_FALSE(form3.Timer1.isActive());
}

// A reading started before stopMonitoring must not be shown once monitoring restarts. status is
// cleared first, so the "waiting" seen afterwards comes from the restart, and the late reading
// must not change it.
TEST_F(Form3Fixture, AReadingFromBeforeARestartIsDropped) {
  load();
  form3.Check2->setChecked(true);
  form3.close();
  QSignalSpy spy(&form3.MSComm1(), &SensorReader::readingReady);
  form3.Timer1_Timer();
  // The panel is opened and closed again while the reading is on the bus.
  form3.stopMonitoring();
  hosts.status = "";
  form3.show();
  form3.close();
  ASSERT_TRUE(form3.Timer1.isActive());
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_TRUE(hosts.shown.isEmpty());
  EXPECT_EQ(hosts.status, "waiting");

  tick();  // the next reading of the new run is shown
  EXPECT_EQ(hosts.shown, QStringList{"21.31"});
}

// With the alarm armed at 60, the log's alarm field depends on the unit Form4 compares in. With
// the list choice, the 21.3125 reading stays below 60 and the field is empty. With typed unit
// text, the threshold is read in Fahrenheit, and 70.3625 passes it, giving Above_60 with its unit.
TEST_F(Form3Fixture, LogComparesWithTheThresholdUnitTheAlarmUses) {
  load();
  form3.Check2->setChecked(true);
  form3.Check3->setChecked(true);
  form3.close();
  // The to text is logged with every reading, so each line holds 70.36 followed by its unit mark.
  hosts.to = "70.36";
  form4.Text2->setText("60");
  form4.Check1->setChecked(true);
  const struct {
    bool typed;
    const char* field;
  } cases[] = {{false, "\t\t"},
               {true,
                "\tAbove_60\xB0"
                "F\t"}};
  for (const auto& c : cases) {
    // A typed unit text chooses no list entry: the thresholds are then in °F.
    if (c.typed) form4.Combo2->setEditText("deg");
    tick();
  }
  QFile log(form3.logFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  // Two ticks give two lines, plus the empty rest after the last line end.
  ASSERT_EQ(lines.size(), 3);
  for (int i = 0; i < 2; ++i) {
    // The search text is 70.36 plus the two unit bytes, seven bytes in all, so mid() starts right
    // after it.
    const QByteArray afterValues = lines[i].mid(lines[i].indexOf("70.36\xB0"
                                                                 "F") +
                                                7);
    EXPECT_TRUE(afterValues.startsWith(cases[i].field)) << lines[i].constData();
  }
}

// The log name carries the day as dd-MM-yy, so the expected name implies the fake clock starts on
// 4 March 2004. The first file must end with two CRLF-ended lines, and the new file begins with
// the US short date and the time.
TEST_F(Form3Fixture, PerDayLoggingStartsANewFileWhenTheDayChanges) {
  load();
  form3.Check2->setChecked(true);
  form3.Check3->setChecked(true);
  form3.OpNewFile->setChecked(true);
  form3.close();
  EXPECT_EQ(QFileInfo(form3.logFileName()).fileName(), "OstrelaLog_04-03-04.txt");
  tick();
  // Two seconds past midnight on the next day.
  clock.set(QDateTime(QDate(2004, 3, 5), QTime(0, 0, 2)));
  tick();  // logged in the old day's file, then the new day's file is chosen
  EXPECT_EQ(QFileInfo(form3.logFileName()).fileName(), "OstrelaLog_05-03-04.txt");
  tick();
  QFile first(QDir(dir.path()).filePath("OstrelaLog_04-03-04.txt"));
  QFile second(form3.logFileName());
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll().count("\r\n"), 2);
  EXPECT_TRUE(second.readAll().startsWith("3/5/04\t00:00:02\t"));
}

// Captions from the settings file stay literal text. Every label of the panel must be PlainText,
// so markup tags in a caption stay visible.
TEST_F(Form3Fixture, CaptionsFromTheSettingsFileShowAsTheyStand) {
  writeSettings(
      "[ARB]\nFileId=therm\n"
      "form3.Label1.caption=<b>x</b>\n"
      "form3.AlarmLbl.caption=<img src=\"/dev/zero\">\n");
  load();
  EXPECT_EQ(form3.Label1->text(), "<b>x</b>");
  for (QLabel* label : form3.findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  }
  // Read as markup, the caption would be one bold letter wide.
  const QFontMetrics metrics(form3.Label1->font());
  EXPECT_GE(form3.Label1->sizeHint().width(), metrics.horizontalAdvance("<b>x</b>"));
  EXPECT_EQ(form3.AlarmLbl->text(), "<img src=\"/dev/zero\">");
}

// A missing device gives the same "can't read" status as a missing sensor and shows no reading.
TEST_F(MissingDeviceFixture, AChosenDeviceThatIsMissingCannotBeRead) {
  load();
  form3.option_com2->click();
  form3.Check2->setChecked(true);
  form3.close();
  tick();
  EXPECT_EQ(hosts.status, "can't read");
  EXPECT_TRUE(hosts.shown.isEmpty());
}

// describePorts is called before load(). Each option's tooltip and accessible description name the
// device at its position in the list, and the button text stays Com2.
TEST_F(Form3Fixture, PortChoicesNameTheirDeviceInTheToolTip) {
  form3.describePorts({"/dev/ttyS0", "/dev/ttyUSB0", "a simulated DS1621"});
  load();
  const struct {
    QRadioButton* choice;
    const char* device;
  } cases[] = {{form3.option_com1, "/dev/ttyS0"},
               {form3.option_com2, "/dev/ttyUSB0"},
               {form3.option_com3, "a simulated DS1621"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.choice->toolTip(),
              QString("Choose Com Port the Ostrela sensor is connected to\n(reads %1)").arg(c.device));
    EXPECT_EQ(c.choice->accessibleDescription(), c.choice->toolTip());
  }
  EXPECT_EQ(form3.option_com2->text(), "Com2");
}

// overlapped is static, so it is reset before load(). A 20 ms interval would tick during every
// reading, yet readings must still come one after another, each with the full 21.3125 value, and
// none may report "can't read".
TEST_F(SlowAdapterFixture, LateReadingsFollowEachOtherAndNeverOverlap) {
  *overlapped = false;
  load();
  form3.option_com1->click();
  form3.Check2->setChecked(true);
  form3.close();
  form3.Timer1.setInterval(20);  // far shorter than a reading at 1 ms per line operation
  QSignalSpy readings(&form3.MSComm1(), &SensorReader::readingReady);
  QTRY_VERIFY_WITH_TIMEOUT(readings.size() >= 3, 30000);
  form3.stopMonitoring();
  EXPECT_FALSE(*overlapped);
  for (const QList<QVariant>& reading : readings) EXPECT_EQ(reading.at(0).toDouble(), 21.3125);
  EXPECT_EQ(hosts.shown.first(), "21.31");
  EXPECT_NE(hosts.status, "can't read");
}
