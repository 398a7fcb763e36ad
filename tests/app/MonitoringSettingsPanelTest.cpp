/*
 * Drives the monitoring settings panel through a whole run without hardware, checking how closing
 * it applies the chosen mode, reads the sensor, logs, alarms and serves or receives remote
 * readings. FakeHosts stands in for the main panel and application object: it follows the cycle's
 * and the remote link's signals and records what they show. The fixture builds its parts in a
 * fixed order: alarm settings, then a MonitorCycle over a simulated sensor behind a LineGate, then
 * the RemoteLink, then the panel. Tests call load() first, set the panel's boxes, and call close()
 * to start the chosen mode. Each timer tick is driven by hand through tick().
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/AlarmHost.h"
#include "app/AlarmSettingsPanel.h"
#include "app/AlertBox.h"
#include "app/MonitorHost.h"
#include "app/MonitoringSettingsPanel.h"
#include "converter/EntryValidation.h"
#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"
#include "publish/Publisher.h"
#include "remote/DirectRemote.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteServer.h"
#include "sensor/Ds1621.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/SensorFactories.h"
#include "sensor/SensorReader.h"
#include "shared/OptionButtons.h"
#include "shared/ProgramState.h"
#include "support/EditAlarmState.h"
#include "support/FakeClock.h"
#include "support/FakeSoundPlayer.h"
#include "support/RecordingMessages.h"

using namespace std::chrono_literals;

namespace {

// Stands in for the main panel and the application object.
struct FakeHosts : MonitorHost, AlarmHost, Publisher {
  // Set by connectHosts. syncConverter and shownReading dereference it, so it must be set before
  // either is called.
  MonitorCycle* cycle = nullptr;
  RecordingMessages* messages = nullptr;
  bool fahrenheit = false;
  QString decimals = "2";
  QString from = "0";
  QString to = " ";
  // Starts on a value nothing else writes, so a test can tell whether the panel touched the status
  // at all.
  QString status = "E:noinitialize";
  QString titleLabel = "untouched";
  QStringList shown;
  QString alarmLabel;
  int chartPoints = 0;
  int captionUpdates = 0;
  QString chartTitle;
  int published = 0;
  // One entry per reading marked remote, kept so client tests can check the unit, places and text
  // each received message produced.
  struct Remote {
    bool fahrenheit;
    std::optional<int> places;
    QString text;
  };
  QList<Remote> remote;

  // Shows what the cycle and the remote ends emit, as the application object does.
  void follow(MonitorCycle& c, RemoteLink& l) {
    // Every connection has its sender as context, so it is dropped when that cycle or link is
    // destroyed, including the short-lived ones a single test builds.
    QObject::connect(&c, &MonitorCycle::statusChanged, &c, [this](const QString& t) { showStatus(t); });
    QObject::connect(&c, &MonitorCycle::readingShown, &c, [this](const Reading& r) { showReading(r); });
    QObject::connect(&c, &MonitorCycle::chartPointDue, &c,
                     [this](const std::optional<Reading>& r) { addChartPoint(r); });
    QObject::connect(&c, &MonitorCycle::taskBarCaptionChanged, &c,
                     [this](const QString& t) { showTaskBarCaption(t); });
    QObject::connect(&c, &MonitorCycle::notice, &c,
                     [this](const QString& title, const QString& text) { notify(title, text); });
    QObject::connect(&l, &RemoteLink::notice, &l,
                     [this](const QString& title, const QString& text) { notify(title, text); });
    // The cycle asks for the converter's current texts through this callback, which answers with
    // the from and to fields below.
    c.setConverterShows([this] { return converterShows(); });
  }

  // The converter's unit and places as the main panel would hand them to the cycle.
  void syncConverter() {
    // Starts from the cycle's own settings so that only the unit and the places change. For
    // example, decimals "2" gives 2 places, and a Celsius reading of 21.3125 is then shown as
    // 21.31.
    MonitorSettings s = cycle->settings();
    s.fahrenheitInput = fahrenheit;
    s.places = converter::decimalPlacesFromText(decimals);
    cycle->setSettings(s);
  }
  void showReading(const Reading& r) {
    from = r.inputText;
    to = r.outputText;
    // Remote readings are listed in addition to being shown, so the last entry always matches the
    // latest remote message.
    if (r.remote) remote.append({r.fahrenheitInput, r.places, r.inputText});
    shown.append(r.inputText);
  }
  // Only the two texts are filled in. The rest of the Reading keeps its defaults, as the converter
  // supplies no more.
  Reading converterShows() const {
    Reading r;
    r.inputText = from;
    r.outputText = to;
    return r;
  }
  void showStatus(const QString& text) { status = text; }
  void setTitleLabel(const QString& text) override { titleLabel = text; }
  void addChartPoint(const std::optional<Reading>&) { ++chartPoints; }
  void showTaskBarCaption(const QString&) { ++captionUpdates; }
  void notify(const QString& title, const QString& text) {
    messages->notify(title, text, UserMessages::Icon::Information);
  }
  void setChartTitle(const QString& text) override { chartTitle = text; }
  void publish(const PublishedReading&) override { ++published; }
  // The alarm side reads the shown reading back from the cycle, so it always sees what the cycle
  // last displayed.
  std::optional<Reading> shownReading() const override { return cycle->shown(); }
  QString thermometerTitle() const override { return {}; }
  void setAlarmLabel(const QString& text) override { alarmLabel = text; }
  void unloadProgram() override {}
};

// Holds every bus read while closed, so a reading lasts as long as a test wants.
class LineGate {
 public:
  // Notifies under the lock, so a reader blocked in pass wakes as soon as the gate opens.
  void setOpen(bool open) {
    std::lock_guard lock(mutex_);
    open_ = open;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [this] { return open_; });  // bounded: a failing test ends
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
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
  // Only the CTS read waits at the gate. Opening the port and setting lines go straight through,
  // so a reading stalls partway through its bus traffic.
  bool cts() override {
    gate_->pass();
    return lines_->cts();
  }
  int portNumber() const override { return lines_->portNumber(); }

 private:
  std::unique_ptr<ModemLines> lines_;
  std::shared_ptr<LineGate> gate_;
};

class MonitoringSettingsFixture : public ::testing::Test {
 protected:
  // The sensor factory runs once per port the cycle opens. Each simulator answers with the atomic
  // sensorCelsius read at that moment, so a test can change the temperature between ticks.
  explicit MonitoringSettingsFixture(std::optional<double> celsius = 21.3125,
                                     Ds1621Simulator::Mode mode = Ds1621Simulator::Mode::Device)
      : alarmSettings(messages, hosts, clock, rules, player, player, nullptr, dir.path()),
        cycle(
            state, clock, alarmSettings.alarm(),
            [celsius, mode, gate = gate, now = sensorCelsius](int port) {
              // The 2 ms given here and to the cycle keep each simulated reading short.
              auto sim = std::make_unique<Ds1621Simulator>(port, 2ms);
              sim->setMode(mode);
              // With no temperature given, no source is set, and the simulator runs in the mode
              // passed in, as NoSensorFixture uses it.
              if (celsius) sim->setTemperatureSource([now] { return now->load(); });
              return std::unique_ptr<ModemLines>(std::make_unique<GatedLines>(std::move(sim), gate));
            },
            dir.path(), 2ms),
        link(state, clock, cycle, directRemoteFactory()),
        monitoringSettings(state, messages, hosts, clock, alarmSettings, cycle, link) {
    connectHosts();
    // Stored after the hosts are wired, and before any tick can read it.
    if (celsius) sensorCelsius->store(*celsius);
  }

  // Takes a caller's port factory as it stands, with no gate and no simulated temperature, for the
  // slow and missing device cases.
  explicit MonitoringSettingsFixture(ModemLinesFactory ports)
      : alarmSettings(messages, hosts, clock, rules, player, player, nullptr, dir.path()),
        cycle(state, clock, alarmSettings.alarm(), std::move(ports), dir.path(), 2ms),
        link(state, clock, cycle, directRemoteFactory()),
        monitoringSettings(state, messages, hosts, clock, alarmSettings, cycle, link) {
    connectHosts();
  }

  void connectHosts() {
    // Alarm sounds end on their own, so nothing waits for a player that never finishes.
    player.autoFinish = true;
    hosts.cycle = &cycle;
    hosts.messages = &messages;
    hosts.follow(cycle, link);
    cycle.setPublisher(&hosts);
    // Hands the hosts' starting unit and places to the cycle, so even the first reading uses them.
    hosts.syncConverter();
  }

  void writeSettings(const QByteArray& text) {
    // The file goes in the temporary folder that load() reads settings from.
    QFile f(QDir(dir.path()).filePath("zi_dudezezoziv.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  void load() {
    alarmSettings.load();
    monitoringSettings.load(dir.path());
  }

  // One tick of the monitoring timer, waiting for its reading to arrive.
  void tick() {
    hosts.syncConverter();
    // The spy is made before the tick starts the reading, so a fast readingReady is not missed.
    // The wait is capped at 5 s so a stalled read fails the test.
    QSignalSpy spy(&monitoringSettings.MSComm1(), &SensorReader::readingReady);
    monitoringSettings.Timer1_Timer();
    ASSERT_TRUE(spy.wait(5000));
  }

  // Declared before cycle, so it exists when the constructor's sensor factory captures it.
  std::shared_ptr<LineGate> gate = std::make_shared<LineGate>();
  // The lines of the log file, without their CR LF.
  QList<QByteArray> logLines() {
    QFile log(monitoringSettings.logFileName());
    if (!log.open(QIODevice::ReadOnly)) return {};
    // The file's last line ends in a newline, so split leaves an empty piece at the end, which
    // removeLast drops. chop(1) then takes the CR off each line. With no log file, the list is
    // empty.
    QList<QByteArray> lines = log.readAll().split('\n');
    lines.removeLast();
    for (QByteArray& line : lines) line.chop(1);
    return lines;
  }

  // Local monitoring with a log, and an alarm above 20 °C without delay.
  void monitorWithAlarmAbove20() {
    // Loads the settings before ticking the boxes, because load resets them. The alarm is set
    // above 20 with its box ticked, then Check2 turns on local monitoring and Check3 turns on the
    // log. Closing the panel starts the run.
    load();
    alarmSettings.Text2->setText("20");
    alarmSettings.Check1->setChecked(true);
    monitoringSettings.Check2->setChecked(true);
    monitoringSettings.Check3->setChecked(true);
    monitoringSettings.close();
  }

  QTemporaryDir dir;
  ProgramState state;
  RecordingMessages messages;
  FakeHosts hosts;
  FakeClock clock;
  FakePlayer player;
  AlarmRules rules{clock};
  // Shared with the sensor factory's lambda by pointer, so a store here reaches every later
  // reading. It is declared before cycle, whose constructor captures it.
  std::shared_ptr<std::atomic<double>> sensorCelsius = std::make_shared<std::atomic<double>>(0.0);
  // The members below are built in this order, each taking the ones before it: the alarm settings
  // feed the cycle, and the cycle feeds both the link and the panel.
  AlarmSettingsPanel alarmSettings;
  MonitorCycle cycle;
  RemoteLink link;
  MonitoringSettingsPanel monitoringSettings;
};

class NoSensorFixture : public MonitoringSettingsFixture {
 protected:
  // No temperature source, with the simulator in its no-device, CTS-low mode, so every read fails.
  NoSensorFixture() : MonitoringSettingsFixture(std::nullopt, Ds1621Simulator::Mode::NoDeviceCtsLow) {}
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
  // The level is captured inside the timed operation, so the 1 ms delay and the overlap check
  // cover the read as well.
  bool cts() override {
    bool level = false;
    slowly([&] { level = inner_->cts(); });
    return level;
  }
  int portNumber() const override { return inner_->portNumber(); }

 private:
  template <typename F>
  void slowly(F&& operation) {
    // Counts operations in progress. Any entry that finds another still running sets the shared
    // overlapped flag, which the slow adapter test checks stays false.
    static std::atomic<int> active{0};
    if (++active > 1) *overlapped_ = true;
    std::this_thread::sleep_for(1ms);
    operation();
    --active;
  }
  std::unique_ptr<ModemLines> inner_;
  std::shared_ptr<std::atomic<bool>> overlapped_;
};

class SlowAdapterFixture : public MonitoringSettingsFixture {
 protected:
  SlowAdapterFixture()
      : MonitoringSettingsFixture([overlapped = overlapped](int port) {
          auto sim = std::make_unique<Ds1621Simulator>(port, 2ms);
          sim->setTemperature(21.3125);
          return std::unique_ptr<ModemLines>(std::make_unique<SlowLines>(std::move(sim), overlapped));
        }) {}
  // Static, so it outlives each fixture. The test resets it to false before it starts.
  static inline std::shared_ptr<std::atomic<bool>> overlapped = std::make_shared<std::atomic<bool>>(false);
};

// Real serial ports, Com2 on a device that does not exist.
class MissingDeviceFixture : public MonitoringSettingsFixture {
 protected:
  // serialPortFactory is given only Com2, pointing at a path that does not exist, so choosing Com2
  // must fail to read.
  MissingDeviceFixture()
      : MonitoringSettingsFixture(serialPortFactory({{2, "/nonexistent/ostrela-adapter"}})) {}
};

}  // namespace

TEST_F(MonitoringSettingsFixture, StartsWithEveryChoiceOffWithoutASettingsFile) {
  // With no settings file written, the panel falls back to its built-in defaults.
  load();
  EXPECT_FALSE(monitoringSettings.Check2->isChecked());
  EXPECT_FALSE(monitoringSettings.option_com1->isChecked());
  // The one-second choice runs at 1100 ms, not 1000.
  EXPECT_EQ(monitoringSettings.Timer1.interval(), 1100);
  EXPECT_FALSE(monitoringSettings.Timer1.isActive());
  EXPECT_TRUE(monitoringSettings.OpMFile->isChecked());
  EXPECT_EQ(monitoringSettings.MSComm1().commPort(), 1);
  // Loading clears the status from its starting marker to an empty text.
  EXPECT_EQ(hosts.status, "");
  EXPECT_TRUE(monitoringSettings.Label2->text().startsWith("Name of this PC: "));
  EXPECT_TRUE(monitoringSettings.Label3->text().startsWith("IP Address of this PC: "));
}

TEST_F(MonitoringSettingsFixture, SettingsFileChoosesPortRateAndCaptions) {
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
  EXPECT_EQ(monitoringSettings.Timer1.interval(), 30000);
  EXPECT_EQ(monitoringSettings.MSComm1().commPort(), 2);
  EXPECT_TRUE(monitoringSettings.OpMFile->isChecked());  // the load always ends on the master file
  EXPECT_EQ(monitoringSettings.Frame5->title(), "Logbook");
  EXPECT_EQ(monitoringSettings.Check2->checkState(), Qt::Checked);
  EXPECT_FALSE(monitoringSettings.Timer1.isActive());
  // TitleTxt and TxtPCName stay empty even though the file names captions and values for them.
  EXPECT_EQ(monitoringSettings.TitleTxt->text(), "");
  EXPECT_EQ(monitoringSettings.TxtPCName->text(), "");
}

TEST_F(MonitoringSettingsFixture, RefreshRateFollowsTheOptionsAtOnce) {
  load();
  // click() rather than setChecked, so the option's own handler runs and the timer and port change
  // without closing the panel.
  monitoringSettings.option_5_sec->click();
  EXPECT_EQ(monitoringSettings.Timer1.interval(), 5000);
  monitoringSettings.option_1_sec->click();
  EXPECT_EQ(monitoringSettings.Timer1.interval(), 1100);
  monitoringSettings.option_com3->click();
  EXPECT_EQ(monitoringSettings.MSComm1().commPort(), 3);
}

// Without the remote module the server cannot listen and the client cannot
// connect; each says why, and local monitoring goes on.
TEST_F(MonitoringSettingsFixture, WithoutTheRemoteModuleRemoteVovovizingSaysWhyAndLocalGoesOn) {
  // A cycle and a link of its own: this RemoteLink is built without a remote factory, unlike the
  // fixture's link.
  MonitorCycle aloneCycle(state, clock, alarmSettings.alarm(), simulatedSensorFactory(20.0), dir.path(), 2ms);
  RemoteLink noRemote(state, clock, aloneCycle);
  hosts.follow(aloneCycle, noRemote);
  MonitoringSettingsPanel alone(state, messages, hosts, clock, alarmSettings, aloneCycle, noRemote);
  alone.load(dir.path());
  alone.Check2->setChecked(true);
  alone.ChkRemMon->setChecked(true);
  alone.OpServer->setChecked(true);
  alone.close();
  // The server attempt yields exactly one message, and local monitoring still starts its timer.
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.contains("the remote module could not be loaded"))
      << messages.shown[0].text.toStdString();
  EXPECT_TRUE(alone.Timer1.isActive());
  EXPECT_FALSE(alone.Winsock().isListening());

  // The second close turns local off and tries the client side against loopback. The status
  // becomes "netwkdown" rather than any connect result.
  alone.Check2->setChecked(false);
  alone.OpClient->setChecked(true);
  alone.TxtPCName->setText("127.0.0.1");
  alone.close();
  QTRY_COMPARE_WITH_TIMEOUT(hosts.status, QStringLiteral("netwkdown"), 5000);
}

TEST_F(MonitoringSettingsFixture, ClosingAppliesTheChosenMode) {
  struct Case {
    // L, R, S and C set Check2 (local), ChkRemMon (remote), OpServer and OpClient. The remaining
    // fields are what closing should give.
    bool L, R, S, C;
    const char* title;
    const char* status;
    bool timer, winsock;
    const char* titleLabel;
    bool refused;
  };
  // Two rows show the title rules: " Lab " is trimmed to "Local: Lab", while a title of spaces
  // still gets the prefix, "Local: ". Remote without server or client leaves the title label
  // untouched. A server without local is refused.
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
    hosts.titleLabel = "untouched";
    messages.shown.clear();
    monitoringSettings.Check2->setChecked(c.L);
    monitoringSettings.ChkRemMon->setChecked(c.R);
    monitoringSettings.OpServer->setChecked(c.S);
    monitoringSettings.OpClient->setChecked(c.C);
    // Qt keeps one of a set of auto-exclusive radio buttons checked, so rows that want neither
    // remote option go through deselectOption.
    if (!c.S && !c.C) {
      deselectOption(monitoringSettings.OpServer);
      deselectOption(monitoringSettings.OpClient);
    }
    monitoringSettings.TitleTxt->setText(c.title);
    monitoringSettings.show();
    // show() and then close(), so each row goes through the same close handling as a user closing
    // the visible panel.
    monitoringSettings.close();
    EXPECT_FALSE(monitoringSettings.isVisible());
    EXPECT_EQ(hosts.status, c.status);
    EXPECT_EQ(monitoringSettings.Timer1.isActive(), c.timer);
    EXPECT_EQ(monitoringSettings.WinsockTimer.isActive(), c.winsock);
    EXPECT_EQ(hosts.titleLabel, c.titleLabel);
    // The chart is titled in every mode, also when the mode is refused.
    const QString title = QString::fromUtf8(c.title);
    EXPECT_EQ(hosts.chartTitle,
              title.isEmpty() ? "Ostrela Temperature Plot" : title.trimmed() + " Temperature Plot");
    // An empty title gives the default plot title. Any other title is trimmed and followed by "
    // Temperature Plot", so "  " gives " Temperature Plot".
    ASSERT_EQ(messages.shown.size(), c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_EQ(messages.shown[0].title, "Settings");
      EXPECT_EQ(messages.shown[0].text, "Cannot set As Server as\r\nLocal Vovovizing Not Enabled");
      EXPECT_EQ(messages.shown[0].icon, UserMessages::Icon::Information);
      EXPECT_FALSE(monitoringSettings.ChkRemMon->isChecked());
    }
    // Both timers are stopped before the next row, so a row's results are not carried into it.
    monitoringSettings.stopMonitoring();
    monitoringSettings.WinsockTimer.stop();
  }
}

TEST_F(MonitoringSettingsFixture, AReadingIsShownInTheConvertersUnitAndPlaces) {
  load();
  struct Case {
    bool fahrenheit;
    const char* decimals;
    const char* shown;
  } cases[] = {{false, "2", "21.31"}, {true, "1", "70.4"}, {false, "4", "21.3125"}, {true, "3", "70.363"}};
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.close();
  for (const Case& c : cases) {
    hosts.fahrenheit = c.fahrenheit;
    hosts.decimals = c.decimals;
    tick();
    // tick() syncs the new unit and places into the cycle before reading, so each row's reading
    // already uses them.
    EXPECT_EQ(hosts.shown.last(), c.shown);
    EXPECT_EQ(hosts.status, "reading");
  }
  EXPECT_TRUE(monitoringSettings.Timer1.isActive());
  EXPECT_EQ(hosts.published, 4) << "each reading goes to the broker once";
}

TEST_F(MonitoringSettingsFixture, AReadingLongerThanTheIntervalIsFollowedByTheNextAtOnce) {
  load();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.close();
  QSignalSpy readings(&monitoringSettings.MSComm1(), &SensorReader::readingReady);
  QSignalSpy ticks(&monitoringSettings.Timer1, &QTimer::timeout);

  // The first reading stays on the bus while several ticks come and go.
  gate->setOpen(false);
  // Closed gate and a 10 ms interval: the first reading blocks at CTS while at least three ticks
  // fire and must start nothing.
  monitoringSettings.Timer1.setInterval(10);
  QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 5000);
  EXPECT_TRUE(monitoringSettings.MSComm1().isBusy());
  EXPECT_TRUE(readings.isEmpty());                     // never two at a time
  monitoringSettings.Timer1.setInterval(3600 * 1000);  // no further tick during the test

  gate->setOpen(true);
  ASSERT_TRUE(readings.wait(5000));
  EXPECT_EQ(hosts.shown, QStringList{"21.31"});
  // Opening the gate finishes the held reading. Because ticks were missed while it ran, the next
  // reading starts at once, although the interval is now an hour.
  EXPECT_TRUE(monitoringSettings.MSComm1().isBusy());  // the next one started without waiting for a tick

  // The missed ticks gave that one reading and no queue of others.
  ASSERT_TRUE(readings.wait(5000));
  // Exactly two readings: however many ticks were missed, they caused one catch-up reading.
  EXPECT_EQ(hosts.shown.size(), 2);
  EXPECT_FALSE(monitoringSettings.MSComm1().isBusy());
  EXPECT_TRUE(monitoringSettings.Timer1.isActive());
}

TEST_F(MonitoringSettingsFixture, AMissedTickStartsNothingOnceMonitoringStopped) {
  load();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.close();
  QSignalSpy readings(&monitoringSettings.MSComm1(), &SensorReader::readingReady);
  gate->setOpen(false);
  // The first call starts a reading that blocks at the gate. The second finds the reader busy.
  monitoringSettings.Timer1_Timer();
  monitoringSettings.Timer1_Timer();  // missed
  monitoringSettings.stopMonitoring();
  gate->setOpen(true);
  ASSERT_TRUE(readings.wait(5000));
  // The held reading still completes, but after stopMonitoring it is not shown and the missed tick
  // starts no further reading.
  EXPECT_FALSE(monitoringSettings.MSComm1().isBusy());
  EXPECT_TRUE(hosts.shown.isEmpty());
}

TEST_F(NoSensorFixture, AFailedReadStopsMonitoringButStillLogsOnce) {
  load();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.Check3->setChecked(true);
  monitoringSettings.close();
  // The converter's previous texts, with Fahrenheit as input. The failed read logs these in place
  // of a new value.
  hosts.from = "70.0";
  hosts.to = "21.1";
  hosts.fahrenheit = true;
  tick();
  EXPECT_EQ(hosts.status, "can't read");
  EXPECT_FALSE(monitoringSettings.Timer1.isActive());
  EXPECT_TRUE(hosts.shown.isEmpty());
  EXPECT_EQ(hosts.published, 1) << "the failure is published too";
  QFile log(monitoringSettings.logFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  // The log line pairs the input text 70.0 with Fahrenheit and the output 21.1 with Celsius, in
  // the converter's order.
  ASSERT_EQ(lines.size(), 2);  // one line and the empty rest after its end
  EXPECT_TRUE(
      lines[0].contains("70.0\xB0"
                        "F\t21.1\xB0"
                        "C"));
}

TEST_F(MonitoringSettingsFixture, OpeningTheAlarmMenuDisarmsTheAlarm) {
  load();
  alarmSettings.Text2->setText("30");
  alarmSettings.Check1->setChecked(true);
  // Marks the alarm dismissed first, so the test can see that opening the menu clears that flag.
  editAlarmState(alarmSettings.alarm(), [](AlarmState& s) { s.dismissed = true; });
  monitoringSettings.AlarmMnuCmnd_Click();
  EXPECT_FALSE(alarmSettings.Check1->isChecked());
  EXPECT_FALSE(alarmSettings.alarm().state().dismissed);
  EXPECT_TRUE(alarmSettings.isVisible());
  EXPECT_EQ(alarmSettings.windowModality(), Qt::ApplicationModal);
  alarmSettings.hide();
}

TEST_F(MonitoringSettingsFixture, GreyedCheckBoxesFromTheSettingsFileCountAsOff) {
  // Only a ticked box is 1; a greyed one (2) enables nothing.
  writeSettings("[ARB]\nFileId=therm\nform3.Check2.value=2\nform3.Check3.value=2\n");
  load();
  // A value of 2 in the settings file loads as partly checked, not as checked.
  ASSERT_EQ(monitoringSettings.Check2->checkState(), Qt::PartiallyChecked);
  monitoringSettings.TitleTxt->setText("Lab");
  monitoringSettings.close();
  EXPECT_FALSE(monitoringSettings.Timer1.isActive());
  EXPECT_EQ(hosts.status, "");
  // The title label shows the bare title, with no "Local: " or remote prefix.
  EXPECT_EQ(hosts.titleLabel, "Lab");  // neither local nor remote
  // Logging was not enabled, so no log file name is set.
  EXPECT_EQ(monitoringSettings.logFileName(), "");
}

TEST_F(MonitoringSettingsFixture, NoPortChosenMeansPortOneAndTheTimerStops) {
  load();
  monitoringSettings.option_com3->click();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.close();
  ASSERT_TRUE(monitoringSettings.Timer1.isActive());
  // With no port option left checked, SetCommPort falls back to port 1 and stops the running
  // timer.
  deselectOption(monitoringSettings.option_com3);
  monitoringSettings.SetCommPort();
  EXPECT_EQ(monitoringSettings.MSComm1().commPort(), 1);
  EXPECT_FALSE(monitoringSettings.Timer1.isActive());
}

TEST_F(MonitoringSettingsFixture, AReadingFromBeforeARestartIsDropped) {
  load();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.close();
  QSignalSpy spy(&monitoringSettings.MSComm1(), &SensorReader::readingReady);
  // Starts a reading that is still on the bus while the run is stopped and started again.
  monitoringSettings.Timer1_Timer();
  // The panel is opened and closed again while the reading is on the bus.
  monitoringSettings.stopMonitoring();
  // Cleared so the test can check that the restart sets "waiting" and that the stale reading does
  // not set it to anything else.
  hosts.status = "";
  monitoringSettings.show();
  monitoringSettings.close();
  ASSERT_TRUE(monitoringSettings.Timer1.isActive());
  // The old run's reading arrives after the restart. It is dropped, and the status stays
  // "waiting".
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_TRUE(hosts.shown.isEmpty());
  EXPECT_EQ(hosts.status, "waiting");

  tick();  // the next reading of the new run is shown
  EXPECT_EQ(hosts.shown, QStringList{"21.31"});
}

TEST_F(MonitoringSettingsFixture, LogComparesWithTheThresholdUnitTheAlarmUses) {
  load();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.Check3->setChecked(true);
  monitoringSettings.close();
  // The output text the log writes in Fahrenheit. The Celsius side comes from the sensor's
  // 21.3125.
  hosts.to = "70.36";
  alarmSettings.Text2->setText("60");
  alarmSettings.Check1->setChecked(true);
  const struct {
    bool typed;
    const char* field;
  } cases[] = {{false, "\t\t"},
               {true,
                "\tAbove_60\xB0"
                "F\t"}};
  for (const auto& c : cases) {
    // A typed unit text chooses no list entry: the thresholds are then in °F.
    if (c.typed) alarmSettings.Combo2->setEditText("deg");
    tick();
  }
  QFile log(monitoringSettings.logFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  ASSERT_EQ(lines.size(), 3);
  for (int i = 0; i < 2; ++i) {
    // Skips the 7 bytes of "70.36", its unit byte and "F". What follows is the alarm field: empty
    // in the first case, and "Above_60" in Fahrenheit once the unit is typed, since 70.36 is above
    // 60 there.
    const QByteArray afterValues = lines[i].mid(lines[i].indexOf("70.36\xB0"
                                                                 "F") +
                                                7);
    EXPECT_TRUE(afterValues.startsWith(cases[i].field)) << lines[i].constData();
  }
}

TEST_F(MonitoringSettingsFixture, PerDayLoggingStartsANewFileWhenTheDayChanges) {
  load();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.Check3->setChecked(true);
  monitoringSettings.OpNewFile->setChecked(true);
  monitoringSettings.close();
  // The per-day file name is made from the fake clock's current day.
  EXPECT_EQ(QFileInfo(monitoringSettings.logFileName()).fileName(), "OstrelaLog_04-03-04.txt");
  tick();
  // Moves the clock to two seconds past midnight on the next day. The next tick still logs in the
  // old file and only then picks the new day's name.
  clock.set(QDateTime(QDate(2004, 3, 5), QTime(0, 0, 2)));
  tick();  // logged in the old day's file, then the new day's file is chosen
  EXPECT_EQ(QFileInfo(monitoringSettings.logFileName()).fileName(), "OstrelaLog_05-03-04.txt");
  tick();
  QFile first(QDir(dir.path()).filePath("OstrelaLog_04-03-04.txt"));
  QFile second(monitoringSettings.logFileName());
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  // Two ticks reached the first day's file, each ending in CR LF. The second file starts with the
  // new day's date and time.
  EXPECT_EQ(first.readAll().count("\r\n"), 2);
  EXPECT_TRUE(second.readAll().startsWith("3/5/04\t00:00:02\t"));
}

TEST_F(MonitoringSettingsFixture, CaptionsFromTheSettingsFileShowAsTheyStand) {
  writeSettings(
      "[ARB]\nFileId=therm\n"
      "form3.Label1.caption=<b>x</b>\n"
      "form3.AlarmLbl.caption=<img src=\"/dev/zero\">\n");
  load();
  EXPECT_EQ(monitoringSettings.Label1->text(), "<b>x</b>");
  // Every label of the panel uses Qt::PlainText, so captions from the settings file are shown as
  // literal text and not read as markup.
  for (QLabel* label : monitoringSettings.findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  }
  // Read as markup, the caption would be one bold letter wide.
  const QFontMetrics metrics(monitoringSettings.Label1->font());
  // As plain text, the hint is at least as wide as the whole tag text.
  EXPECT_GE(monitoringSettings.Label1->sizeHint().width(), metrics.horizontalAdvance("<b>x</b>"));
  EXPECT_EQ(monitoringSettings.AlarmLbl->text(), "<img src=\"/dev/zero\">");
}

// --- Remote monitoring -----------------------------------------------------

namespace {

// Reads what a client got, waiting a bounded time for `size` bytes.
QByteArray receive(QTcpSocket& socket, qsizetype size) {
  QByteArray data;
  // Up to 100 rounds, each waiting at most a second for more data, so a server that sends too
  // little ends the loop instead of hanging the test.
  for (int i = 0; i < 100 && data.size() < size; ++i) {
    if (socket.bytesAvailable() == 0) {
      // Waits only when nothing is buffered, since readyRead may already have fired for data that
      // is waiting.
      QSignalSpy arrived(&socket, &QTcpSocket::readyRead);
      if (!arrived.wait(1000)) break;
    }
    data += socket.readAll();
  }
  return data;
}

// Serves readings on an ephemeral port and hands out connected clients.
template <typename Base>
class ServingFixture : public Base {
 protected:
  void startServer() {
    this->load();
    // Port 0 lets the system pick a free port, read back later through serverPort().
    this->monitoringSettings.setRemotePort(0);
    this->monitoringSettings.Check2->setChecked(true);
    this->monitoringSettings.ChkRemMon->setChecked(true);
    this->monitoringSettings.OpServer->setChecked(true);
    this->monitoringSettings.close();
    // ServingFixture is a template over its base, so members of the base are reached through
    // this->. The same steps run with a working sensor and with a failing one.
    ASSERT_TRUE(this->monitoringSettings.Winsock().isListening());
  }
  std::unique_ptr<QTcpSocket> connectClient() {
    auto client = std::make_unique<QTcpSocket>();
    QSignalSpy accepted(&this->monitoringSettings.Winsock(), &RemoteServer::accepted);
    client->connectToHost(QHostAddress::LocalHost, this->monitoringSettings.Winsock().serverPort());
    EXPECT_TRUE(accepted.wait(5000));
    return client;
  }
};

using ServerSettingsFixture = ServingFixture<MonitoringSettingsFixture>;
using FailingServerSettingsFixture = ServingFixture<NoSensorFixture>;

// A plain server on loopback that the panel's client connects to.
class ClientSettingsFixture : public MonitoringSettingsFixture {
 protected:
  void startClient(const QString& address = QStringLiteral("127.0.0.1")) {
    // Listens on a port chosen by the system. The panel is pointed at it before closing.
    ASSERT_TRUE(peer.listen(QHostAddress::Any, 0));
    load();
    monitoringSettings.setRemotePort(peer.serverPort());
    monitoringSettings.ChkRemMon->setChecked(true);
    monitoringSettings.OpClient->setChecked(true);
    monitoringSettings.TxtPCName->setText(address);
    QSignalSpy connected(&peer, &QTcpServer::newConnection);
    monitoringSettings.close();
    ASSERT_TRUE(connected.wait(5000));
    // The accepted socket is owned here. Later tests write readings on it, disconnect it or reset
    // it.
    served.reset(peer.nextPendingConnection());
    QTRY_COMPARE_WITH_TIMEOUT(hosts.status, QStringLiteral("connected"), 5000);
  }
  void send(const QByteArray& message) {
    // At a server's rate: the client takes each reading at once.
    clock.advanceMs(RemoteLink::MinReadingGapMs);
    // The clock is first moved by MinReadingGapMs, so the client does not hold the reading back as
    // too soon after the last. The loop keeps waiting while the client still expects more data, so
    // a test sees the fully handled message.
    QSignalSpy arrived(&monitoringSettings.tcpClient(), &RemoteClient::dataArrival);
    served->write(message);
    ASSERT_TRUE(arrived.wait(5000));
    while (monitoringSettings.tcpClient().awaitingQuiet()) ASSERT_TRUE(arrived.wait(5000));
  }

  QTcpServer peer;
  std::unique_ptr<QTcpSocket> served;
};

}  // namespace

TEST_F(ServerSettingsFixture, EachReadingGoesToTheClientsInTheConvertersUnitAndPlaces) {
  startServer();
  // The flag is raised only when a client is accepted.
  EXPECT_FALSE(state.ClientConnected);
  auto client = connectClient();
  EXPECT_TRUE(state.ClientConnected);
  tick();
  // A Celsius reading with 2 places goes out as "b21.31", six bytes. Fahrenheit with 1 place goes
  // out as "fa70.4".
  EXPECT_EQ(receive(*client, 6), "b21.31");
  hosts.fahrenheit = true;
  hosts.decimals = "1";
  tick();
  EXPECT_EQ(receive(*client, 6), "fa70.4");
  hosts.decimals = "7";  // no letter for a choice outside 1 to 4; the entry is sent as it stands
  hosts.fahrenheit = false;
  tick();
  EXPECT_EQ(receive(*client, 4), "70.4");
}

TEST_F(FailingServerSettingsFixture, AfterAFailedReadThePreviousValueGoesOutWithoutDecimals) {
  startServer();
  auto client = connectClient();
  hosts.fahrenheit = true;
  hosts.from = "70.4";
  tick();
  EXPECT_EQ(hosts.status, "can't read");
  // After a failed read, the converter's previous input text goes out with "f" and no places
  // letter.
  EXPECT_EQ(receive(*client, 5), "f70.4");
}

TEST_F(ServerSettingsFixture, AfterEveryClientLeftNothingIsSentAndTheFlagStays) {
  startServer();
  {
    auto client = connectClient();
    client->disconnectFromHost();
    // Slot 1 holds the first accepted client. The test waits until that slot shows it unconnected.
    QTRY_COMPARE_WITH_TIMEOUT(monitoringSettings.Winsock().elementState(1), QAbstractSocket::UnconnectedState,
                              5000);
  }
  tick();
  // ClientConnected stays set with no client left. The slot count is still 1, nothing is queued
  // for it, and the reading still reaches the chart.
  EXPECT_TRUE(state.ClientConnected);
  EXPECT_EQ(monitoringSettings.Winsock().upperBound(), 1);
  EXPECT_EQ(monitoringSettings.Winsock().queuedBytes(1), 0);
  EXPECT_EQ(hosts.chartPoints, 1);
}

TEST_F(ServerSettingsFixture, ClosingThePanelAsAClientStopsServing) {
  startServer();
  auto client = connectClient();
  // closeRemote stops listening, drops every client slot and disconnects the client.
  monitoringSettings.closeRemote();
  EXPECT_FALSE(monitoringSettings.Winsock().isListening());
  EXPECT_EQ(monitoringSettings.Winsock().upperBound(), 0);
  QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, 5000);
}

TEST_F(MonitoringSettingsFixture, APortThatCannotBeHadIsExplainedAndLocalVovovizingGoesOn) {
  // Another server already holds the port, so the panel's own listen on it must fail.
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  load();
  monitoringSettings.setRemotePort(taken.serverPort());
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.ChkRemMon->setChecked(true);
  monitoringSettings.OpServer->setChecked(true);
  monitoringSettings.close();
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].title, "Remote Vovovizing");
  // The message names the port that failed and the command-line option for choosing another one.
  EXPECT_TRUE(messages.shown[0].text.contains(QString::number(taken.serverPort())));
  EXPECT_TRUE(messages.shown[0].text.contains("--remote-port"));
  EXPECT_TRUE(monitoringSettings.Timer1.isActive());
  EXPECT_EQ(hosts.status, "waiting");
  EXPECT_EQ(hosts.titleLabel, "Server");
}

TEST(RemoteServerAdvice, PrivilegedPortsGetTheWaysToAllowThem) {
  // With an access error, the text includes the system's reason, a setcap line quoting the program
  // path, and a sysctl setting that starts unprivileged ports at the failed port, 100. It also
  // includes the --remote-port option.
  const QString privileged = RemoteServer::listenFailureText(100, QAbstractSocket::SocketAccessError,
                                                             "Permission denied", "/opt/ostrela/ostrela");
  EXPECT_TRUE(privileged.contains("Permission denied"));
  EXPECT_TRUE(privileged.contains("setcap cap_net_bind_service=+ep \"/opt/ostrela/ostrela\""));
  EXPECT_TRUE(privileged.contains("net.ipv4.ip_unprivileged_port_start=100"));
  EXPECT_TRUE(privileged.contains("--remote-port=N"));
  const QString inUse = RemoteServer::listenFailureText(100, QAbstractSocket::AddressInUseError,
                                                        "Address in use", "/opt/ostrela/ostrela");
  // An address already in use gets only the port option, not the privilege advice.
  EXPECT_FALSE(inUse.contains("setcap"));
  EXPECT_TRUE(inUse.contains("--remote-port=N"));
}

TEST_F(ClientSettingsFixture, ReceivedReadingsSetUnitDecimalsAndRunTheCycleTail) {
  startClient();
  struct Case {
    const char* message;
    bool fahrenheit;
    std::optional<int> places;
    const char* text;
  } cases[] = {
      {"b21.31", false, 2, "21.31"},     {"fa70.4", true, 1, "70.4"}, {"f70.4", true, std::nullopt, "70.4"},
      {"fa70.4fa70.5", true, 1, "70.5"},  // merged: the last one counts
      {"b21,50", false, 2, "21.50"},      // a server under another locale
  };
  // Each handled message must add exactly one chart point, counted from wherever the connection
  // left the count.
  int chartPoints = hosts.chartPoints;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    send(c.message);
    ASSERT_FALSE(hosts.remote.isEmpty());
    EXPECT_EQ(hosts.remote.last().fahrenheit, c.fahrenheit);
    EXPECT_EQ(hosts.remote.last().places, c.places);
    EXPECT_EQ(hosts.remote.last().text, c.text);
    EXPECT_EQ(hosts.chartPoints, ++chartPoints);
    hosts.remote.clear();
  }
  // A message that cannot be read changes nothing: no reading, no chart point and no message box.
  send("\x01garbage\xff");
  EXPECT_TRUE(hosts.remote.isEmpty());
  EXPECT_EQ(hosts.chartPoints, chartPoints);
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ClientSettingsFixture, DataWhileRemoteVovovizingIsOffIsLeftUnread) {
  startClient();
  monitoringSettings.ChkRemMon->setChecked(false);
  send("b21.31");
  EXPECT_TRUE(hosts.remote.isEmpty());
  // All six bytes of "b21.31" stay in the client's buffer while remote monitoring is off.
  EXPECT_EQ(monitoringSettings.tcpClient().bytesAvailable(), 6);
  monitoringSettings.ChkRemMon->setChecked(true);
  send("b21.32");
  ASSERT_EQ(hosts.remote.size(), 1);
  // Once re-enabled, only one reading comes out, and it carries the newer value 21.32.
  EXPECT_EQ(hosts.remote[0].text, "21.32");
}

TEST_F(ClientSettingsFixture, TheServerStoppingShowsClosed) {
  // Connects by host name rather than by address.
  startClient(QStringLiteral("localhost"));
  served->disconnectFromHost();
  QTRY_COMPARE_WITH_TIMEOUT(hosts.status, QStringLiteral("closed"), 5000);
  // The status timer keeps running after "closed", and no message box is shown.
  EXPECT_TRUE(monitoringSettings.WinsockTimer.isActive());
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MonitoringSettingsFixture, ConnectingWhereNothingListensShowsRefusedAndStopsTheStatus) {
  // The probe takes a free port and releases it at the end of the block, so nothing listens there
  // when the client connects.
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  load();
  monitoringSettings.setRemotePort(port);
  monitoringSettings.ChkRemMon->setChecked(true);
  monitoringSettings.OpClient->setChecked(true);
  monitoringSettings.TxtPCName->setText("127.0.0.1");
  monitoringSettings.close();
  QTRY_COMPARE_WITH_TIMEOUT(hosts.status, QStringLiteral("refused"), 5000);
  // A refused connection stops the status timer and shows one message with text.
  EXPECT_FALSE(monitoringSettings.WinsockTimer.isActive());
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_FALSE(messages.shown[0].text.isEmpty());
}

// The cycle stops an alert that has flashed more than 5000 times: dismissed,
// the box down, no more plays, and the log says so.
TEST_F(MonitoringSettingsFixture, ACycleSwitchesOffAnAlertThatHasFlashedMoreThan5000Ticks) {
  monitorWithAlarmAbove20();
  tick();
  // The first reading above 20 waits for the delay. This call ends the delay, and the alert
  // becomes active.
  alarmSettings.alarm().delayTick();
  ASSERT_EQ(alarmSettings.alarm().state().alertActive, 1);
  AlertBox& box = *alarmSettings.alarmForm();
  // With the box's own timer stopped, flashTicks changes only through editAlarmState below.
  box.Timer1->stop();  // the count is the test's from here on

  // The flash count is compared as strictly more than 5000, so 5000 keeps the alert on and 5001
  // switches it off.
  editAlarmState(alarmSettings.alarm(), [](AlarmState& s) { s.flashTicks = 5000; });
  tick();
  EXPECT_EQ(alarmSettings.alarm().state().alertActive, 1) << "5000 ticks are not yet more than 5000";
  EXPECT_FALSE(alarmSettings.alarm().state().dismissed);
  EXPECT_EQ(box.playCaption(), "Stop");

  editAlarmState(alarmSettings.alarm(), [](AlarmState& s) { s.flashTicks = 5001; });
  tick();
  // At 5001 the cycle marks the alarm dismissed, clears the alert and hides the box.
  EXPECT_TRUE(alarmSettings.alarm().state().dismissed);
  EXPECT_EQ(alarmSettings.alarm().state().alertActive, 0);
  EXPECT_FALSE(box.isVisible());
  const int plays = player.plays.size();
  // Events are processed a few times so any queued play would have run, but the play count stays
  // the same.
  tick();  // still above 20: dismissed, so nothing sounds again
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(player.plays.size(), plays);
  EXPECT_EQ(alarmSettings.alarm().state().alertActive, 0);

  const QList<QByteArray> lines = logLines();
  // Four lines, one per tick: waiting for the delay, "Alarm" while the alert runs,
  // "Turned_off_Alarm" when it is switched off, and a last line after that.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(
      lines[1].endsWith("\tAbove_20\xB0"
                        "C\tAlarm\t"));
  EXPECT_TRUE(
      lines[2].endsWith("\tAbove_20\xB0"
                        "C\t\tTurned_off_Alarm"));
}

// Each reading is judged before its log line is written, so the line carries
// the alarm state that reading brought about.
TEST_F(MonitoringSettingsFixture, TheLogLineCarriesTheAlarmStateAfterTheReadingWasJudged) {
  monitorWithAlarmAbove20();
  // 25 °C is 77 °F, above the threshold of 20. 15 °C, set below, is 59 °F and back in range.
  sensorCelsius->store(25.0);
  tick();  // out of range: waiting for the delay
  alarmSettings.alarm().delayTick();
  ASSERT_EQ(alarmSettings.alarm().state().alertActive, 1);
  tick();  // still out: the alert goes on
  sensorCelsius->store(15.0);
  tick();  // back in range: this reading ends the alert
  EXPECT_EQ(alarmSettings.alarm().state().alertActive, 0);
  // Sets dismissed as if the box had been closed. The next in-range reading clears it.
  editAlarmState(alarmSettings.alarm(), [](AlarmState& s) {
    s.dismissed = true;
  });      // as if the box had been closed while it sounded
  tick();  // in range again: the dismissal is cleared

  const QList<QByteArray> lines = logLines();
  ASSERT_EQ(lines.size(), 4);
  // One expected tail per tick, in order: out of range with an empty alarm field, then "Alarm"
  // once the alert runs, then two in-range lines with both fields empty.
  const QByteArray fields[] = {
      "25.00\xB0"
      "C\t77.00\xB0"
      "F\tAbove_20\xB0"
      "C\t\t",
      "25.00\xB0"
      "C\t77.00\xB0"
      "F\tAbove_20\xB0"
      "C\tAlarm\t",
      "15.00\xB0"
      "C\t59.00\xB0"
      "F\t\t\t",
      "15.00\xB0"
      "C\t59.00\xB0"
      "F\t\t\t"};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(lines[i].endsWith(fields[i])) << i << ": " << lines[i].constData();
}

TEST_F(MissingDeviceFixture, AChosenDeviceThatIsMissingCannotBeRead) {
  load();
  // Com2 maps to the missing device path, so the first tick cannot read.
  monitoringSettings.option_com2->click();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.close();
  tick();
  EXPECT_EQ(hosts.status, "can't read");
  EXPECT_TRUE(hosts.shown.isEmpty());
}

TEST_F(MonitoringSettingsFixture, PortChoicesNameTheirDeviceInTheToolTip) {
  // The three descriptions go to Com1, Com2 and Com3 in that order, and each appears in its
  // option's tool tip.
  monitoringSettings.describePorts({"/dev/ttyS0", "/dev/ttyUSB0", "a simulated DS1621"});
  load();
  const struct {
    QRadioButton* choice;
    const char* device;
  } cases[] = {{monitoringSettings.option_com1, "/dev/ttyS0"},
               {monitoringSettings.option_com2, "/dev/ttyUSB0"},
               {monitoringSettings.option_com3, "a simulated DS1621"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.choice->toolTip(),
              QString("Choose Com Port the Ostrela sensor is connected to\n(reads %1)").arg(c.device));
    EXPECT_EQ(c.choice->accessibleDescription(), c.choice->toolTip());
  }
  EXPECT_EQ(monitoringSettings.option_com2->text(), "Com2");
}

TEST_F(SlowAdapterFixture, LateReadingsFollowEachOtherAndNeverOverlap) {
  *overlapped = false;
  // At 1 ms per line operation, a reading lasts far longer than the 20 ms interval set below.
  load();
  monitoringSettings.option_com1->click();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.close();
  monitoringSettings.Timer1.setInterval(20);  // far shorter than a reading at 1 ms per line operation
  QSignalSpy readings(&monitoringSettings.MSComm1(), &SensorReader::readingReady);
  QTRY_VERIFY_WITH_TIMEOUT(readings.size() >= 3, 30000);
  monitoringSettings.stopMonitoring();
  // Ticks came faster than readings, yet no two line operations ran at once, and every reading
  // gave the simulated 21.3125.
  EXPECT_FALSE(*overlapped);
  for (const QList<QVariant>& reading : readings)
    EXPECT_EQ(reading.at(0).value<SensorResult>().celsius, 21.3125);
  EXPECT_EQ(hosts.shown.first(), "21.31");
  EXPECT_NE(hosts.status, "can't read");
}

TEST_F(MonitoringSettingsFixture, ALogThatCannotBeWrittenIsToldOnceAndAgainWhenItWorks) {
  load();
  monitoringSettings.Check2->setChecked(true);
  monitoringSettings.Check3->setChecked(true);
  monitoringSettings.close();
  // A folder where the log file should be: no line can go in, even for root.
  const QString logFile = monitoringSettings.logFileName();
  // A folder at the log file's path keeps every write from succeeding. Three ticks then give one
  // message, not three.
  ASSERT_TRUE(QDir().mkdir(logFile));
  for (int i = 0; i < 3; ++i) tick();
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].title, "Log");
  EXPECT_TRUE(messages.shown[0].text.contains(QDir::toNativeSeparators(logFile)));
  // The readings themselves go on.
  EXPECT_EQ(hosts.status, "reading");
  EXPECT_EQ(hosts.chartPoints, 3);

  // Removing the folder lets the next ticks write. Recovery is told once with a message containing
  // "again", and two lines reach the log.
  ASSERT_TRUE(QDir().rmdir(logFile));
  tick();
  tick();
  ASSERT_EQ(messages.shown.size(), 2);
  EXPECT_TRUE(messages.shown[1].text.contains("again"));
  EXPECT_EQ(logLines().size(), 2);

  // A new episode is told again.
  QFile::remove(logFile);
  // The file is replaced by a folder again. A fresh failure after recovery is told once more.
  ASSERT_TRUE(QDir().mkdir(logFile));
  tick();
  EXPECT_EQ(messages.shown.size(), 3);
}

TEST_F(ClientSettingsFixture, AServerThatStopsSendingShowsNoDataUntilTheNextReading) {
  startClient();
  // Each call moves the fake clock, runs the status timer once by hand, and returns the status
  // that results.
  auto status = [this](qint64 afterMs) {
    clock.advanceMs(afterMs);
    monitoringSettings.WinsockTimer_Timer();
    return hosts.status;
  };
  // Measured from the connection while nothing has come yet.
  EXPECT_EQ(status(MonitoringSettingsPanel::NoDataAfterMs - 1), "connected");
  // Before any data, the no-data limit is measured from the connection. One millisecond short of
  // NoDataAfterMs is still "connected", and at the limit the status becomes "no data".
  EXPECT_EQ(status(1), "no data");
  send("b21.31");
  EXPECT_EQ(status(0), "connected");
  EXPECT_EQ(status(MonitoringSettingsPanel::NoDataAfterMs - 1), "connected");
  EXPECT_EQ(status(1), "no data");
  EXPECT_EQ(status(60000), "no data");
  EXPECT_EQ(hosts.remote.size(), 1);  // nothing else happens meanwhile
  EXPECT_TRUE(monitoringSettings.WinsockTimer.isActive());
  send("b21.32");
  EXPECT_EQ(status(0), "connected");
  // A server that has gone is "closed", however long ago its last reading was.
  served->disconnectFromHost();
  // Once the server has gone, the status is "closed" even with the no-data limit passed.
  QTRY_COMPARE_WITH_TIMEOUT(status(MonitoringSettingsPanel::NoDataAfterMs), QStringLiteral("closed"), 5000);
}

TEST_F(ClientSettingsFixture, AConnectionResetIsShownAndStopsTheStatus) {
  startClient();
  // SO_LINGER on with a zero timeout makes the abort reset the connection rather than close it in
  // order, so the client sees a reset.
  const linger abortive{1, 0};
  ::setsockopt(int(served->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  served->abort();
  // A reset connection stops the status timer, unlike a server that closes in order.
  QTRY_COMPARE_WITH_TIMEOUT(hosts.status, QStringLiteral("connreset"), 5000);
  EXPECT_FALSE(monitoringSettings.WinsockTimer.isActive());
}
