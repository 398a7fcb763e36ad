/*
 * Drives the whole application object end to end: a fixture builds it from fake services (recorded
 * message boxes, a settable clock, a fake sound player and publisher, simulated DS1621 sensors or
 * hardware monitors under a fake sysfs tree), then each test works the panels' widgets and slots
 * directly and checks labels, files, the chart, published readings and signals. Readings are
 * forced by calling the settings panel's Timer1_Timer and waiting on the reader's readingReady
 * through a QSignalSpy, so no test waits for the real timer rate. Server and client tests pair two
 * app objects in one process over a loopback TCP port. Later groups check keyboard focus and
 * Escape, text that would be cut under a large desktop font, minimising to the task-bar window and
 * a chart factory that yields nothing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include "app/AlarmSettingsPanel.h"
#include "app/AlertBox.h"
#include "app/MainPanel.h"
#include "app/MonitoringSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/TaskBarWindow.h"
#include "chart/ChartLine.h"
#include "chart/DirectChart.h"
#include "chart/QtChartWindow.h"
#include "monitor/RemoteLink.h"
#include "reference/UsefulTemperaturesWindow.h"
#include "remote/DirectRemote.h"
#include "remote/RemoteServer.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/FakeSysfs.h"
#include "sensor/SensorReader.h"
#include "sensor/SensorSource.h"
#include "support/EditAlarmState.h"
#include "support/FakeClock.h"
#include "support/FakePublisher.h"
#include "support/FakeSoundPlayer.h"
#include "support/LocaleGuard.h"
#include "support/RecordingMessages.h"

using namespace std::chrono_literals;

// The macro must stand outside any namespace.
static void registerResources() { Q_INIT_RESOURCE(resources); }

namespace {

// gtest constructs a fresh fixture for each test, so the temporary folder, fakes and recorded
// messages never carry over between tests. Fields such as sensorCelsius and chosen must be set
// before makeApp, which reads them when it builds the services.
class AppFixture : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so every app made afterwards finds the compiled-in
  // resources registered.
  static void SetUpTestSuite() { registerResources(); }

  // The default port 100 is only stored in the services; it matters to tests that turn on remote
  // monitoring, which pass their own port. With mainPanelOnly the start stops after the main
  // panel, so tests can watch the deferred part of the start happen.
  std::unique_ptr<OstrelaApp> makeApp(quint16 remotePort = 100, bool mainPanelOnly = false) {
    // Set on every make; the alert test depends on a play ending without anyone pressing Stop
    // before the held close can go through.
    player.autoFinish = true;
    AppPaths paths{dir.filePath("program"), dir.filePath("start"), dir.filePath("sounds")};
    // The three folders are made up front; mkpath also succeeds when they already exist, so a
    // second app in the same test reuses the first one's folders and sound files.
    for (const QString& p : {paths.programDir, paths.startupDir, paths.soundDir}) QDir().mkpath(p);
    // The sensor factory captures sensorCelsius by value, so a change to it after makeApp does not
    // reach that app; the locale test sets -12.5 before making its server.
    Services services{messages,
                      clock,
                      paths,
                      [celsius = sensorCelsius](int port) {
                        // Each port the app opens gets its own simulator, set to the fixture's
                        // temperature, with a 2 ms timing that keeps each read short.
                        auto sim = std::make_unique<Ds1621Simulator>(port, 2ms);
                        sim->setTemperature(celsius);
                        return std::unique_ptr<ModemLines>(std::move(sim));
                      },
                      player,
                      player,
                      nullptr,
                      2ms};
    // The fake publisher outlives the app because it is a fixture field, so tests can read its
    // recorded readings after the app has acted.
    services.publisher = &publisher;
    services.remotePort = remotePort;
    services.chart = directChartFactory();
    services.remote = directRemoteFactory();
    // With nothing chosen, ports, descriptions and models keep their service defaults and the
    // modem-line factory supplies simulated sensors; with choices, all three come from the same
    // list and the fake sysfs root, with a 5 s setting passed along.
    if (!chosen.empty()) {
      services.ports = sensorSources(chosen, {sysfs.root(), 5s});
      services.portDescriptions = portDescriptions(false, chosen);
      services.portModels = portModels(false, chosen);
    }
    auto app = std::make_unique<OstrelaApp>(services);
    // startMainPanel leaves the hidden panels, sound files and Charts folder to follow the first
    // paint; start does the whole start at once.
    if (mainPanelOnly)
      app->startMainPanel();
    else
      app->start();
    return app;
  }

  // loadChart makes the chart on first use. The static_cast relies on the chart factory set in
  // makeApp producing a QtChartWindow.
  static QtChartWindow& graph(OstrelaApp& app) {
    ChartWindow* chart = app.loadChart();
    EXPECT_NE(chart, nullptr);
    return static_cast<QtChartWindow&>(*chart);
  }

  // Path of a named sound file inside the app's sounds folder, whether or not the file exists yet.
  QString sound(const char* name) { return QDir(dir.filePath("sounds")).filePath(name); }

  // A serving copy with local monitoring (and its log when asked) and a client
  // copy attached to it, on a port nobody uses, as --remote-port would name.
  void startServerAndClient(std::unique_ptr<OstrelaApp>& server, std::unique_ptr<OstrelaApp>& client,
                            bool logged = false) {
    // Listening on port 0 lets the system pick a free port; the probe is destroyed at the end of
    // the block, freeing the port before the server app binds it.
    quint16 port = 0;
    {
      QTcpServer probe;
      ASSERT_TRUE(probe.listen(QHostAddress::Any, 0));
      port = probe.serverPort();
    }
    // Both apps get the same port: the server listens on it and the client connects to it.
    server = makeApp(port);
    client = makeApp(port);
    MonitoringSettingsPanel& s3 = server->monitoringSettings();
    // Local monitoring, optional logging, remote monitoring in server mode; closing the panel
    // applies these and starts the listener.
    s3.Check2->setChecked(true);
    s3.Check3->setChecked(logged);
    s3.ChkRemMon->setChecked(true);
    s3.OpServer->setChecked(true);
    s3.close();
    // On failure the first recorded message box text is printed, which usually says why listening
    // failed.
    ASSERT_TRUE(s3.Winsock().isListening())
        << (messages.shown.isEmpty() ? QString() : messages.shown[0].text).toStdString();

    MonitoringSettingsPanel& c3 = client->monitoringSettings();
    c3.ChkRemMon->setChecked(true);
    c3.OpClient->setChecked(true);
    c3.TxtPCName->setText("127.0.0.1");
    // The spy is made before the client's panel closes, so an accept that happens during close is
    // still counted.
    QSignalSpy accepted(&s3.Winsock(), &RemoteServer::accepted);
    c3.close();
    ASSERT_TRUE(accepted.wait(5000));
    // The client's label only reads "connected" once the link is up in both directions, which can
    // take a few turns of the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(client->mainPanel().ProgressLbl->text(), QStringLiteral("connected"), 5000);
  }

  // 25 °C reads back as 77.00 °F with the default °F input and two places.
  double sensorCelsius = 25.0;
  QTemporaryDir dir;
  FakeSysfs sysfs;
  // Port number to device mapping; when left empty, makeApp falls back to simulated sensors.
  PortDevices chosen;  // none: simulated DS1621s at 25 °C
  RecordingMessages messages;
  FakeClock clock;
  FakePlayer player;
  FakePublisher publisher;
};

}  // namespace

// Any file missing or not starting with a RIFF header fails with its name in the message. The
// start also leaves the defaults checked at the end: direction 1, no task-bar mode, "0" shown and
// two places chosen.
TEST_F(AppFixture, FirstStartWritesTheSoundsAndTheChartsFolder) {
  auto app = makeApp();
  const char* files[] = {"tmpAttn.$$$", "tmpBleep.$$$", "tmpBlee2.$$$", "tmpReady.$$$", "tmpBuzzi.$$$",
                         "tmpTDoo.$$$", "tmpDigi.$$$",  "tmpCroak.$$$", "tmpSqeek.$$$"};
  for (const char* f : files) {
    QFile file(sound(f));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f;
    EXPECT_TRUE(file.read(4) == "RIFF") << f;
  }
  EXPECT_TRUE(QDir(dir.filePath("program/Charts")).exists());
  EXPECT_EQ(app->state.ConvertDirection, 1);
  EXPECT_EQ(app->state.TaskBarMode, 0);
  EXPECT_EQ(app->mainPanel().Text1->text(), "0");
  EXPECT_EQ(app->mainPanel().Combo1->currentText(), "2");
}

// The program's own start shows the main panel first; the hidden panels, the
// sound files and the Charts folder follow its first paint.
TEST_F(AppFixture, TheHiddenPanelsFollowTheMainPanelsFirstPaint) {
  // Until the panel is shown and painted nothing hidden exists: no presets window, no sound files,
  // and an empty progress label.
  auto app = makeApp(100, true);
  EXPECT_FALSE(app->startFinished());
  EXPECT_EQ(app->usefulTemperatures(), nullptr);
  EXPECT_FALSE(QFileInfo::exists(sound("tmpAttn.$$$")));
  EXPECT_EQ(app->mainPanel().ProgressLbl->text(), QString());  // as the settings panel's load leaves it
  app->mainPanel().show();
  // The rest of the start runs from the first paint through the event loop, so the check polls for
  // up to ten seconds instead of testing at once.
  QTRY_VERIFY_WITH_TIMEOUT(app->startFinished(), 10000);
  EXPECT_NE(app->usefulTemperatures(), nullptr);
  EXPECT_TRUE(QFileInfo::exists(sound("tmpSqeek.$$$")));
  EXPECT_TRUE(QDir(dir.filePath("program/Charts")).exists());
  // Red base colour on the alert form's text box is one sign that the alarm panels were loaded as
  // part of finishing the start.
  EXPECT_EQ(app->alarmSettings().alarmForm()->Text1->palette().color(QPalette::Base), QColor(255, 0, 0));
}

// Whatever reaches for a hidden panel before the first paint finds it made
// and loaded, once: the mode button, the settings, the end of the program.
TEST_F(AppFixture, AskingForAHiddenPanelBeforeThePaintFinishesTheStartOnce) {
  auto app = makeApp(100, true);
  // Clicking Mode needs the settings panel, so it finishes the start on the spot, before any
  // paint.
  app->mainPanel().Command3->click();  // "Mode"
  EXPECT_TRUE(app->startFinished());
  MonitoringSettingsPanel* settings = &app->monitoringSettings();
  EXPECT_TRUE(settings->isVisible());
  app->mainPanel().show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&app->mainPanel()));
  // Delivers the finish call the paint queued; the same settings panel must still be returned, so
  // the start did not run a second time.
  QCoreApplication::sendPostedEvents();  // the call the first paint queued
  EXPECT_EQ(&app->monitoringSettings(), settings);

  auto listed = makeApp(100, true);
  listed->mainPanel().Command2->click();  // "List"
  UsefulTemperaturesWindow* presets = listed->usefulTemperatures();
  ASSERT_NE(presets, nullptr);
  EXPECT_TRUE(presets->isVisible());
  // A later explicit finishStart keeps the presets window the List button already made instead of
  // replacing it.
  listed->finishStart();
  EXPECT_EQ(listed->usefulTemperatures(), presets);

  auto ending = makeApp(100, true);
  QSignalSpy finished(ending.get(), &OstrelaApp::finished);
  // Ending the program before the first paint still finishes the start and emits finished exactly
  // once.
  ending->mainPanel().closeProgram();
  EXPECT_TRUE(ending->startFinished());
  EXPECT_EQ(finished.count(), 1);
}

TEST_F(AppFixture, SecondStartLeavesExistingSoundFilesAlone) {
  // The first app writes the sound files and is destroyed at once, so the second start finds every
  // file already there.
  makeApp().reset();
  {
    QFile f(sound("tmpSqeek.$$$"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Contents that no real sound file has; if the second start rewrote the file, the read-back
    // below would not be "mine".
    f.write("mine");
  }
  auto app = makeApp();
  QFile f(sound("tmpSqeek.$$$"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "mine");
}

TEST_F(AppFixture, OpeningTheSettingsPanelStopsMonitoring) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.Check2->setChecked(true);
  f3.close();
  // Closing the settings panel with local monitoring on starts the reading timer and labels the
  // main panel "Local".
  ASSERT_TRUE(f3.Timer1.isActive());
  EXPECT_EQ(app->mainPanel().TitLbl->text(), "Local");
  // Forced on so the test can see showMonitoringSettings clear it along with stopping the timer.
  app->state.ClientConnected = true;
  // An alarm at 30 with its box ticked is what makes the settings panel's alarm label read "Alarm
  // Set" once it opens.
  app->alarmSettings().Text2->setText("30");
  app->alarmSettings().Check1->setChecked(true);
  app->showMonitoringSettings();
  EXPECT_FALSE(f3.Timer1.isActive());
  EXPECT_FALSE(app->state.ClientConnected);
  EXPECT_EQ(app->mainPanel().ProgressLbl->text(), "");
  EXPECT_TRUE(f3.isVisible());
  EXPECT_EQ(f3.AlarmLbl->text(), "Alarm Set");
}

TEST_F(AppFixture, ClientModeOnOpeningSwitchesLocalMonitoringOff) {
  // Each case sets local and remote monitoring check states, picks client mode, then opens the
  // panel. Only a remote box fully checked turns local off; a greyed local box is left greyed, and
  // a greyed remote box leaves local checked.
  const struct {
    Qt::CheckState local, remote;
    Qt::CheckState after;
  } cases[] = {
      {Qt::Checked, Qt::Checked, Qt::Unchecked},
      {Qt::PartiallyChecked, Qt::Checked, Qt::PartiallyChecked},  // greyed is not 1
      {Qt::Checked, Qt::PartiallyChecked, Qt::Checked},
  };
  for (const auto& c : cases) {
    auto app = makeApp();
    MonitoringSettingsPanel& f3 = app->monitoringSettings();
    f3.Check2->setCheckState(c.local);
    f3.ChkRemMon->setCheckState(c.remote);
    f3.OpClient->setChecked(true);
    app->showMonitoringSettings();
    EXPECT_EQ(f3.Check2->checkState(), c.after) << c.local << c.remote;
  }
}

// Client mode, a title and logging are chosen, then the program ends from the open settings panel.
// The settings are applied, yet no client timer or reading timer runs, client mode is unticked and
// the title label stays empty.
TEST_F(AppFixture, ProgramEndAppliesTheSettingsWithoutStartingTheClient) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.Check2->setChecked(true);
  f3.ChkRemMon->setChecked(true);
  f3.OpClient->setChecked(true);
  f3.TitleTxt->setText("Lab");
  f3.Check3->setChecked(true);
  app->showMonitoringSettings();
  QSignalSpy finished(app.get(), &OstrelaApp::finished);
  app->unloadProgram();
  EXPECT_EQ(finished.size(), 1);
  EXPECT_FALSE(f3.OpClient->isChecked());
  EXPECT_FALSE(f3.WinsockTimer.isActive());
  EXPECT_FALSE(f3.Timer1.isActive());
  EXPECT_EQ(app->mainPanel().TitLbl->text(), "");  // neither client nor any other mode
  // The log name is built from the title, so "Lab" gives a file ending in
  // Master_Lab_OstrelaLog.txt.
  EXPECT_TRUE(f3.logFileName().endsWith("Master_Lab_OstrelaLog.txt"));
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(AppFixture, TheMonitorShowsEachReadingOnTheMainPanel) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.Check2->setChecked(true);
  f3.close();
  QSignalSpy spy(&f3.MSComm1(), &SensorReader::readingReady);
  // Calling the timer slot directly starts one read; the spy's wait runs the event loop until the
  // simulator answers.
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  // 25 °C read with °F input and 2 places.
  EXPECT_EQ(app->mainPanel().Text1->text(), "77.00");
  // 25 °C in Text2 and 25 × 9 / 5 + 32 = 77 in Text1, both to two places.
  EXPECT_EQ(app->mainPanel().Text2->text(), "25.00");
  EXPECT_EQ(app->mainPanel().ProgressLbl->text(), "reading");
}

TEST_F(AppFixture, EachReadingIsPublishedAsTheMainPanelShowsIt) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  // The spaces are there to show that the published label is trimmed to "Lab".
  f3.TitleTxt->setText(" Lab ");
  f3.Check2->setChecked(true);
  f3.close();
  QSignalSpy spy(&f3.MSComm1(), &SensorReader::readingReady);
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  ASSERT_EQ(publisher.readings.size(), 1);
  const PublishedReading& r = publisher.readings.first();
  EXPECT_EQ(r.fahrenheit, 77.0);
  EXPECT_EQ(r.celsius, 25.0);
  EXPECT_TRUE(r.fahrenheitShown);
  EXPECT_EQ(r.status, "reading");
  EXPECT_EQ(r.label, "Lab");
  // The reading is stamped with the fake clock's time, which does not move on its own, so the
  // stamp can be compared exactly.
  EXPECT_EQ(r.time, clock.now());
  EXPECT_FALSE(r.alarm);

  // °C input: the panel's boxes swap roles.
  app->mainPanel().Option2->click();
  // Forcing an active alert marks the next published reading as an alarm without having to reach a
  // threshold.
  editAlarmState(app->alarmSettings().alarm(), [](AlarmState& s) { s.alertActive = 1; });
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  ASSERT_EQ(publisher.readings.size(), 2);
  // The stored values stay the same in both units; only fahrenheitShown follows the input choice.
  EXPECT_EQ(publisher.readings[1].celsius, 25.0);
  EXPECT_EQ(publisher.readings[1].fahrenheit, 77.0);
  EXPECT_FALSE(publisher.readings[1].fahrenheitShown);
  EXPECT_TRUE(publisher.readings[1].alarm);
}

TEST_F(AppFixture, AHardwareMonitorOnAPortChoiceIsShownLoggedAndPublished) {
  sysfs.hwmon(0, "acpitz");
  // A hwmon value of 27800 is read as 27.80 °C, which is 27.8 × 1.8 + 32 = 82.04 °F.
  sysfs.hwmonTemp(0, 1, "27800\n");
  // The variable is set only while the app is made, since the tool tip is built then, and removed
  // straight after so later tests do not see it.
  qputenv("OSTRELA_SYSFS_ROOT", sysfs.root().toUtf8());  // for the tool tip
  // Port 2 is mapped to the hardware monitor, so it appears on the second port option.
  chosen = {{2, "hwmon:acpitz"}};
  auto app = makeApp();
  qunsetenv("OSTRELA_SYSFS_ROOT");
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  EXPECT_TRUE(f3.option_com2->toolTip().contains("(reads acpitz temp1)"))
      << f3.option_com2->toolTip().toStdString();
  f3.option_com2->click();
  f3.Check2->setChecked(true);
  f3.Check3->setChecked(true);  // logging
  f3.close();
  QSignalSpy spy(&f3.MSComm1(), &SensorReader::readingReady);
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(app->mainPanel().Text1->text(), "82.04");
  EXPECT_EQ(app->mainPanel().Text2->text(), "27.80");
  EXPECT_EQ(app->mainPanel().ProgressLbl->text(), "reading");
  QFile log(f3.logFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray logged = log.readAll();
  // The literals are split after each \xB0 because a hex escape runs on over hex digits, and both
  // F and C are hex digits; the log holds the degree sign as the single byte 0xB0.
  EXPECT_TRUE(logged.contains("82.04\xB0"
                              "F") &&
              logged.contains("27.80\xB0"
                              "C"))
      << logged.constData();
  ASSERT_EQ(publisher.readings.size(), 1);
  // The model text comes from portModels for the chosen device, not from the sensor.
  EXPECT_EQ(publisher.readings[0].celsius, 27.8);
  EXPECT_EQ(publisher.readings[0].model, "acpitz hardware monitor");

  // The driver goes away: "can't read", as with a silent serial sensor.
  QDir(sysfs.path("class/hwmon/hwmon0")).removeRecursively();
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(app->mainPanel().ProgressLbl->text(), "can't read");
  EXPECT_EQ(publisher.readings.last().status, "can't read");
}

TEST_F(AppFixture, ASourceWithoutConversionWaitReadsOncePerTick) {
  sysfs.hwmon(0, "nvme");
  sysfs.hwmonTemp(0, 1, "36850\n", "Composite");
  chosen = {{1, "hwmon:nvme/Composite"}};
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.Check2->setChecked(true);
  f3.close();
  ASSERT_TRUE(f3.Timer1.isActive());
  // At 100 ms eight readings take about a second instead of about nine.
  f3.Timer1.setInterval(100);  // the 1.1 s rate, shortened
  QSignalSpy ticks(&f3.Timer1, &QTimer::timeout);
  QSignalSpy readings(&f3.MSComm1(), &SensorReader::readingReady);
  // Waits up to 20 s for eight readings while the timer keeps ticking; the timer is stopped right
  // after so the counts stop changing before they are compared.
  ASSERT_TRUE(QTest::qWaitFor([&] { return readings.count() >= 8; }, 20000));
  f3.Timer1.stop();
  // A fast source adds no readings between ticks. A tick that finds a reading
  // still running (a busy machine) joins it, so a few may fold, never half.
  EXPECT_LE(readings.count(), ticks.count());
  // For example 10 ticks allow 6 to 10 readings; 5 or fewer would mean most ticks read nothing.
  EXPECT_GT(2 * readings.count(), ticks.count());
  EXPECT_EQ(app->mainPanel().Text2->text(), "36.85");
}

TEST_F(AppFixture, ClosingEndsTheProgramUnlessAnAlertIsInForce) {
  auto app = makeApp();
  QSignalSpy finished(app.get(), &OstrelaApp::finished);
  // With an alert in force the close is only noted as pending and finished is not emitted.
  editAlarmState(app->alarmSettings().alarm(), [](AlarmState& s) { s.alertActive = 1; });
  app->mainPanel().requestClose();
  EXPECT_TRUE(app->alarmSettings().alarm().state().exitPending);
  EXPECT_EQ(finished.size(), 0);
  editAlarmState(app->alarmSettings().alarm(), [](AlarmState& s) { s.alertActive = 0; });
  // Once the alert has cleared, the same close request ends the program.
  app->mainPanel().requestClose();
  EXPECT_EQ(finished.size(), 1);
}

TEST_F(AppFixture, AnAlertRaisedByAReadingHoldsTheCloseUntilThePlayEnds) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  AlarmSettingsPanel& f4 = app->alarmSettings();
  // With °C input the reading lands in Text1 as 25.00, which is above the 20 °C threshold set
  // next.
  app->mainPanel().Option2->click();  // °C input: the reading lands in Text1 as 25.00
  f4.Text2->setText("20");
  f4.Check1->setChecked(true);
  f3.Check2->setChecked(true);
  f3.close();

  QSignalSpy reading(&f3.MSComm1(), &SensorReader::readingReady);
  f3.Timer1_Timer();
  ASSERT_TRUE(reading.wait(5000));
  EXPECT_EQ(app->mainPanel().Text1->text(), "25.00");
  // Crossing the threshold starts the alarm panel's delay timer instead of raising the alert at
  // once.
  EXPECT_TRUE(f4.Timer1().isActive());  // waiting for the delay

  // Runs the delay's tick directly so the alert comes up without waiting out the delay.
  f4.alarm().delayTick();
  EXPECT_EQ(app->alarmSettings().alarm().state().alertActive, 1);
  EXPECT_TRUE(f4.alarmForm()->isVisible());
  EXPECT_EQ(f4.alarmForm()->Text1->text(), "Above 20°C");
  EXPECT_EQ(f4.alarmForm()->playCaption(), "Stop");

  QSignalSpy finished(app.get(), &OstrelaApp::finished);
  app->mainPanel().requestClose();
  EXPECT_TRUE(app->alarmSettings().alarm().state().exitPending);
  EXPECT_EQ(finished.size(), 0);
  // The held close goes through once the fake player ends the current play, which ends the program
  // and emits finished.
  ASSERT_TRUE(finished.wait(5000));  // the current play ends, then the program
  EXPECT_FALSE(player.plays.isEmpty());
  EXPECT_TRUE(player.plays.first().endsWith("tmpBleep.$$$"));
}

TEST_F(AppFixture, TextFromOutsideIsNeverReadAsMarkup) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  // Text that would be bold if read as rich text must show with its tags as typed.
  f3.TitleTxt->setText("<b>x</b>");
  f3.close();
  EXPECT_EQ(app->mainPanel().TitLbl->text(), "<b>x</b>");
  for (QWidget* panel : {static_cast<QWidget*>(&app->mainPanel()), static_cast<QWidget*>(&f3),
                         static_cast<QWidget*>(&app->alarmSettings()),
                         static_cast<QWidget*>(app->alarmSettings().alarmForm())}) {
    // The alert form may not have been made; a null entry stops the test instead of being
    // dereferenced.
    ASSERT_NE(panel, nullptr);
    // Every label of the four panels must be plain text, so no outside text can be read as markup.
    for (QLabel* label : panel->findChildren<QLabel*>())
      EXPECT_EQ(label->textFormat(), Qt::PlainText)
          << panel->objectName().toStdString() << '.' << label->objectName().toStdString();
  }
}

TEST_F(AppFixture, EachReadingOfTheMonitorEntersTheChart) {
  auto app = makeApp();
  QtChartWindow& graph = AppFixture::graph(*app);
  EXPECT_FALSE(graph.isVisible());
  app->mainPanel().Command4_Click();
  EXPECT_TRUE(graph.isVisible());
  // The chart takes focus after it is shown, so the check polls for up to two seconds.
  QTRY_VERIFY_WITH_TIMEOUT(graph.ChkActivate->hasFocus(), 2000);
  // Ticking the activate box is what lets readings enter the chart.
  graph.ChkActivate->setChecked(true);

  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.TitleTxt->setText(" Cellar ");
  f3.Check2->setChecked(true);
  f3.close();
  // The chart title is the trimmed panel title followed by " Temperature Plot".
  EXPECT_EQ(graph.chartTitle(), "Cellar Temperature Plot");
  QSignalSpy spy(&f3.MSComm1(), &SensorReader::readingReady);
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  // 25 °C with °F input: the plot is in °F, the record keeps both texts.
  EXPECT_EQ(graph.model().buffer().front(), "*,25.00@77.00");
  // The line always carries 60 points; a new reading becomes the last one.
  EXPECT_EQ(graph.line()->points().size(), 60);
  EXPECT_EQ(graph.line()->points().last().y(), 77.0);
  EXPECT_EQ(graph.valueAxis()->titleText(), "Temp \u00B0F");

  f3.TitleTxt->clear();
  // Opening and closing the settings again with an empty title gives the default "Ostrela" title.
  app->showMonitoringSettings();
  f3.close();
  EXPECT_EQ(graph.chartTitle(), "Ostrela Temperature Plot");
}

TEST_F(AppFixture, ProgramEndClosesTheChartAndEmptiesTheClipboardOfItsPicture) {
  auto app = makeApp();
  app->showChart();
  // Making the picture saves one file in the Charts folder and puts an image on the clipboard.
  graph(*app).CmdGraph_Click();
  EXPECT_EQ(QDir(app->chartsDir()).entryList(QDir::Files).size(), 1);
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
  app->unloadProgram();
  EXPECT_FALSE(graph(*app).isVisible());
  const QMimeData* left = QGuiApplication::clipboard()->mimeData();
  // At the end the clipboard may hold nothing at all or data without an image; either passes.
  EXPECT_TRUE(left == nullptr || !left->hasImage());
}

TEST_F(AppFixture, AServersReadingsAppearOnItsClientsMainPanel) {
  std::unique_ptr<OstrelaApp> server, client;
  startServerAndClient(server, client);
  // An ASSERT inside the helper only returns from the helper, so the test checks for a fatal
  // failure itself and stops.
  if (HasFatalFailure()) return;
  MonitoringSettingsPanel& s3 = server->monitoringSettings();
  // The client starts in °F so the test can see it follow the server's unit choice.
  client->mainPanel().Option1->setChecked(true);

  // 25 °C on the server: first as °C with 3 places, then as °F with 1.
  struct Case {
    bool fahrenheit;
    int places;
    const char* text1;
    const char* text2;
  } cases[] = {{false, 3, "25.000", "77.000"}, {true, 1, "77.0", "25.0"}};
  MainPanel& shown = client->mainPanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text1);
    (c.fahrenheit ? server->mainPanel().Option1 : server->mainPanel().Option2)->setChecked(true);
    server->mainPanel().Combo1->setCurrentIndex(c.places - 1);
    QSignalSpy read(&s3.MSComm1(), &SensorReader::readingReady);
    s3.Timer1_Timer();
    ASSERT_TRUE(read.wait(5000));
    // The client gets the reading over the socket, so its text is polled for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(shown.Text1->text(), QString::fromLatin1(c.text1), 5000);
    EXPECT_EQ(shown.Text2->text(), c.text2);
    EXPECT_EQ(shown.Option1->isChecked(), c.fahrenheit);
    EXPECT_EQ(shown.Option2->isChecked(), !c.fahrenheit);
    EXPECT_EQ(shown.Combo1->currentText(), QString::number(c.places));
  }

  // Opening the server's settings panel stops serving; the client sees it go.
  server->showMonitoringSettings();
  EXPECT_FALSE(s3.Winsock().isListening());
  QTRY_COMPARE_WITH_TIMEOUT(shown.ProgressLbl->text(), QStringLiteral("closed"), 5000);
  EXPECT_TRUE(messages.shown.isEmpty());
}

// Locales that write digits of their own or unusual separators: the reading
// goes through the whole cycle on a server in one locale and a client in the next.
TEST_F(AppFixture, EveryLocaleShowsLogsChartsAndServesItsReadingsWithoutABox) {
  // Each case gives a locale, the text its main panel must show, and the text its log line must
  // hold.
  const struct {
    const char* locale;
    const char* shown;   // -12.5 °C to two places
    const char* logged;  // as the Windows-1252 log line holds it
  } cases[] = {
      {"ar_EG", "-12\u066B50", "-12.50"}, {"fa_IR", "-12\u066B50", "-12.50"}, {"bn_BD", "-12.50", "-12.50"},
      {"de_DE", "-12,50", "-12,50"},      {"fr_FR", "-12,50", "-12,50"},      {"de_CH", "-12.50", "-12.50"},
      {"en_US", "-12.50", "-12.50"},
  };
  // Set before the apps are made, since each sensor factory captures the value at that point.
  sensorCelsius = -12.5;
  std::unique_ptr<OstrelaApp> server, client;
  startServerAndClient(server, client, true);
  if (HasFatalFailure()) return;
  // With °C input Text1 holds the value as read, so the shown text is the locale's form of -12.50.
  server->mainPanel().Option2->setChecked(true);  // °C input: the reading is the entry as read
  server->showChart();
  // Activating the chart lets every server reading enter it, so each round can check its last
  // point.
  graph(*server).ChkActivate->setChecked(true);
  MonitoringSettingsPanel& s3 = server->monitoringSettings();

  const qsizetype count = std::size(cases);
  for (qsizetype i = 0; i < count; ++i) {
    const auto& here = cases[i];
    // Each locale serves the next one's client, and the last serves the first, so every locale
    // takes both roles.
    const auto& there = cases[(i + 1) % count];
    SCOPED_TRACE(std::string(here.locale) + " serving " + there.locale);
    // A server's readings come at its rate: the client takes each at once.
    clock.advanceMs(RemoteLink::MinReadingGapMs);
    {
      // The server's locale is in force only inside this block, for its read, chart point,
      // publication and log line.
      LocaleGuard serverLocale{QLocale(QString::fromLatin1(here.locale))};
      QSignalSpy read(&s3.MSComm1(), &SensorReader::readingReady);
      s3.Timer1_Timer();
      ASSERT_TRUE(read.wait(5000));
      EXPECT_EQ(server->mainPanel().Text1->text(), QString::fromUtf8(here.shown));
      EXPECT_EQ(server->mainPanel().ProgressLbl->text(), "reading");
      EXPECT_EQ(graph(*server).line()->points().last().y(), -12.5);
      ASSERT_FALSE(publisher.readings.isEmpty());
      EXPECT_EQ(publisher.readings.last().celsius, -12.5);
      QFile log(s3.logFileName());
      ASSERT_TRUE(log.open(QIODevice::ReadOnly));
      // Each round adds one line to the log, so line i is this round's reading.
      const QByteArray lastLine = log.readAll().split('\n').value(i);
      // The log keeps ASCII digits in every locale; only the decimal separator follows it, and the
      // degree sign is the byte 0xB0.
      EXPECT_TRUE(lastLine.contains(QByteArray("\t") + here.logged +
                                    "\xB0"
                                    "C\t"))
          << lastLine.toStdString();
    }
    LocaleGuard clientLocale{QLocale(QString::fromLatin1(there.locale))};
    MainPanel& shown = client->mainPanel();
    // Cleared so the wait below passes only on text written after this point, even where two
    // locales show the same text.
    shown.Text1->clear();
    QTRY_COMPARE_WITH_TIMEOUT(shown.Text1->text(), QString::fromUtf8(there.shown), 5000);
    EXPECT_TRUE(shown.Option2->isChecked());
    EXPECT_EQ(shown.Combo1->currentText(), "2");
    // Any message box shown during the round fails the test, with the first box's title printed.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).title.toStdString();
  }
}

// ---------------------------------------------------------------------------
// The keyboard

namespace {
// Escape pressed in the window's focused control, the window active as the
// user has it when typing there.
void pressEscapeIn(QWidget& window) {
  // The window is raised and activated and the test waits until it is active, so the key goes
  // where it would go for a user typing there.
  window.raise();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // With no focused control the key is sent to the window itself.
  QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
  QTest::keyClick(target, Qt::Key_Escape);
}
}  // namespace

TEST_F(AppFixture, ReadingsLeaveTheKeyboardFocusWhereTheUserPutIt) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.Check2->setChecked(true);
  f3.close();
  MainPanel& panel = app->mainPanel();
  panel.show();
  panel.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  panel.Text1->setFocus();
  // Tabs forward from Text1 at most 30 times until the List button has the focus.
  for (int i = 0; i < 30 && !panel.Command2->hasFocus(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(panel.Command2->hasFocus());

  QSignalSpy spy(&f3.MSComm1(), &SensorReader::readingReady);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Reset before each read so a new reading must rewrite the text, which must not take focus
    // from List or leave the text selected.
    panel.Text1->setText(QStringLiteral("0"));
    f3.Timer1_Timer();
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(panel.Text1->text(), "77.00");
    EXPECT_EQ(panel.Text2->text(), "25.00");
    EXPECT_TRUE(panel.Command2->hasFocus());
    EXPECT_FALSE(panel.Text1->hasSelectedText());
  }
  // The key still reaches List.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(app->state.PresetsShown, 1);
}

TEST_F(AppFixture, EscapeClosesEachWindowAsItsCloseBoxDoes) {
  // Each case opens one window and returns it, then checks what its close box does besides hiding
  // it.
  const struct {
    const char* what;
    std::function<QWidget*(OstrelaApp&)> open;
    std::function<void(OstrelaApp&)> closed;  // what the close box does besides hiding
  } cases[] = {
      {"settings",
       [](OstrelaApp& app) {
         app.showMonitoringSettings();
         app.monitoringSettings().Check2->setChecked(true);
         return static_cast<QWidget*>(&app.monitoringSettings());
       },
       [](OstrelaApp& app) {
         // The settings take effect: local monitoring runs.
         EXPECT_EQ(app.mainPanel().TitLbl->text(), "Local");
         EXPECT_TRUE(app.monitoringSettings().Timer1.isActive());
       }},
      {"alarm",
       [](OstrelaApp& app) {
         app.showMonitoringSettings();
         app.alarmSettings().Text2->setText("30");
         app.alarmSettings().Check1->setChecked(true);
         app.alarmSettings().showModal();
         return static_cast<QWidget*>(&app.alarmSettings());
       },
       [](OstrelaApp& app) { EXPECT_EQ(app.monitoringSettings().AlarmLbl->text(), "Alarm Set"); }},
      {"list",
       [](OstrelaApp& app) {
         app.showPresets();
         return static_cast<QWidget*>(app.usefulTemperatures());
       },
       [](OstrelaApp& app) {
         // Closing the list clears its flag and the window goes away through the event loop, hence
         // the polled check.
         EXPECT_EQ(app.state.PresetsShown, 0);
         QTRY_COMPARE_WITH_TIMEOUT(app.usefulTemperatures(), nullptr, 5000);
       }},
      {"About",
       [](OstrelaApp& app) {
         app.showAbout();
         return static_cast<QWidget*>(app.aboutWindow());
       },
       [](OstrelaApp& app) { QTRY_COMPARE_WITH_TIMEOUT(app.aboutWindow(), nullptr, 5000); }},
      {"chart",
       [](OstrelaApp& app) {
         app.showChart();
         return app.chart()->widget();
       },
       [](OstrelaApp& app) { EXPECT_NE(app.chart(), nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = makeApp();
    app->mainPanel().show();
    // QPointer becomes null if the window is deleted after Escape, so the check below accepts
    // either a deleted or a hidden window.
    QPointer<QWidget> window = c.open(*app);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isVisible());
    pressEscapeIn(*window);
    EXPECT_TRUE(!window || !window->isVisible());
    c.closed(*app);
    EXPECT_TRUE(messages.shown.isEmpty());
  }
}

// ---------------------------------------------------------------------------
// Larger fonts

namespace {
// The controls of `window` whose text does not fit where it is shown.
QStringList cutTexts(QWidget& window) {
  QStringList cut;
  // Records a control whose needed size exceeds its room, such as Label1 "Alarm Set": 120 > 100
  // for a 120 px text in a 100 px space.
  auto note = [&cut](const QWidget* w, const QString& text, int need, int room) {
    if (need > room)
      cut << QStringLiteral("%1 \"%2\": %3 > %4").arg(w->objectName(), text).arg(need).arg(room);
  };
  for (QWidget* w : window.findChildren<QWidget*>()) {
    // Controls not shown in the window, or with no width yet, have no room to measure and are
    // skipped.
    if (!w->isVisibleTo(&window) || w->width() <= 0) continue;
    const QFontMetrics metrics = w->fontMetrics();
    QStyle* style = w->style();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty()) continue;
      // The room is the contents rectangle less the contents margins; the label's own margin is
      // taken off both sides below.
      const QRect room = label->contentsRect().marginsRemoved(label->contentsMargins());
      // A wrapping label can use more lines, so its needed height for its current width is
      // compared with its height instead of its width.
      if (label->wordWrap())
        note(w, label->text(), label->heightForWidth(label->width()), label->height());
      else
        note(w, label->text(), metrics.horizontalAdvance(label->text()), room.width() - 2 * label->margin());
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      // A check box or radio button needs its text width plus the indicator and the gap before the
      // label.
      note(w, check->text(),
           metrics.horizontalAdvance(check->text()) + style->pixelMetric(QStyle::PM_IndicatorWidth) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
           check->width());
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      note(w, radio->text(),
           metrics.horizontalAdvance(radio->text()) + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
           radio->width());
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (button->text().isEmpty()) continue;
      // The '&' that marks a shortcut is not drawn, so it is removed before measuring.
      note(w, button->text(), metrics.horizontalAdvance(QString(button->text()).remove(u'&')),
           button->width() - style->pixelMetric(QStyle::PM_ButtonMargin));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (!group->title().isEmpty())
        note(w, group->title(), metrics.horizontalAdvance(group->title()), group->width());
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
      // Each list item's text plus both frame widths is compared with the viewport width.
      for (int i = 0; i < list->count(); ++i)
        note(w, list->item(i)->text(),
             metrics.horizontalAdvance(list->item(i)->text()) + 2 * list->frameWidth(),
             list->viewport()->width());
    }
  }
  return cut;
}
}  // namespace

TEST_F(AppFixture, WithALargeDesktopFontNoTextIsCut) {
  const QFont before = QApplication::font();
  QFont large = before;
  // The 14-point desktop font is set for the whole application before the app is made.
  large.setPointSizeF(14);
  QApplication::setFont(large);
  struct Restore {
    QFont font;
    // The destructor puts the old font back however the test leaves, including an ASSERT returning
    // early.
    ~Restore() { QApplication::setFont(font); }
  } restore{before};

  auto app = makeApp();
  const struct {
    const char* what;
    std::function<QWidget*(OstrelaApp&)> open;
  } windows[] = {
      {"main panel",
       [](OstrelaApp& app) {
         app.mainPanel().show();
         return static_cast<QWidget*>(&app.mainPanel());
       }},
      {"settings",
       [](OstrelaApp& app) {
         app.showMonitoringSettings();
         return static_cast<QWidget*>(&app.monitoringSettings());
       }},
      {"alarm",
       [](OstrelaApp& app) {
         app.alarmSettings().show();
         return static_cast<QWidget*>(&app.alarmSettings());
       }},
      {"alert",
       [](OstrelaApp& app) {
         app.alarmSettings().alarmForm()->Text1->setText("Max exceeded: 30.00 \u00B0C");
         app.alarmSettings().alarmForm()->showAlert();
         return static_cast<QWidget*>(app.alarmSettings().alarmForm());
       }},
      {"list",
       [](OstrelaApp& app) {
         app.showPresets();
         return static_cast<QWidget*>(app.usefulTemperatures());
       }},
      {"About",
       [](OstrelaApp& app) {
         app.showAbout();
         return static_cast<QWidget*>(app.aboutWindow());
       }},
      {"chart",
       [](OstrelaApp& app) {
         app.showChart();
         return app.chart()->widget();
       }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.what);
    QWidget* window = w.open(*app);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QStringList cut = cutTexts(*window);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
    // Hidden after its check, so each window is measured on its own.
    window->hide();
  }
}

// ---------------------------------------------------------------------------
// Minimising to the task-bar window

TEST_F(AppFixture, MinimisingWhileMonitoringShowsTheReadingInTheTaskBar) {
  const struct {
    const char* what;
    bool local, remote, client;
    const char* title;
    // A null caption means that minimising must not bring up the task-bar window.
    const char* caption;  // nullptr: no task-bar window
  } cases[] = {
      {"local", true, false, false, "", "23.50\u00B0C"},
      {"local with a title", true, false, false, "Lab", "23.50\u00B0C Lab"},
      {"remote client", false, true, true, "", "23.50\u00B0C"},
      {"monitoring off", false, false, false, "Lab", nullptr},
      {"server without local", false, true, false, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = makeApp();
    MonitoringSettingsPanel& f3 = app->monitoringSettings();
    MainPanel& panel = app->mainPanel();
    f3.Check2->setChecked(c.local);
    f3.ChkRemMon->setChecked(c.remote);
    f3.OpClient->setChecked(c.client);
    f3.TitleTxt->setText(QString::fromUtf8(c.title));
    // With °C input the 23.50 typed into Text1 shows in the caption as °C; a title follows it
    // after a space.
    panel.Option2->click();
    panel.Text1->setText("23.50");
    panel.show();
    panel.Min->click();
    EXPECT_TRUE(panel.isMinimized());
    if (!c.caption) {
      EXPECT_EQ(app->state.TaskBarMode, 0);
      // Where no task-bar window is expected, one that exists must not be visible.
      EXPECT_FALSE(app->taskBarLoaded() && app->taskBar().isVisible());
      continue;
    }
    EXPECT_EQ(app->state.TaskBarMode, 1);
    ASSERT_TRUE(app->taskBarLoaded());
    EXPECT_TRUE(app->taskBar().isVisible());
    // The task-bar window stands in for the panel minimised, carrying the reading as its title.
    EXPECT_TRUE(app->taskBar().isMinimized());
    EXPECT_EQ(app->taskBar().windowTitle(), QString::fromUtf8(c.caption));
  }
}

TEST_F(AppFixture, RestoringFromEitherWindowBringsThePanelBackAndHidesTheTaskBarWindow) {
  for (bool fromTaskBar : {true, false}) {
    SCOPED_TRACE(fromTaskBar ? "from the task-bar window" : "the panel itself");
    auto app = makeApp();
    app->monitoringSettings().Check2->setChecked(true);
    MainPanel& panel = app->mainPanel();
    panel.show();
    panel.Min->click();
    ASSERT_EQ(app->state.TaskBarMode, 1);
    if (fromTaskBar)
      app->taskBar().setWindowState(Qt::WindowNoState);  // its task-bar entry clicked
    else
      panel.showNormal();
    EXPECT_EQ(app->state.TaskBarMode, 0);
    EXPECT_FALSE(app->taskBar().isVisible());
    EXPECT_FALSE(panel.isMinimized());
    EXPECT_TRUE(panel.isVisible());
  }
}

TEST_F(AppFixture, EachReadingWhileMinimisedRenewsTheTaskBarCaption) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.Check2->setChecked(true);
  f3.TitleTxt->setText("Lab");
  f3.close();
  app->mainPanel().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainPanel()));
  app->mainPanel().Min->click();
  ASSERT_EQ(app->state.TaskBarMode, 1);
  // Before any reading Text1 holds "0" with °F input, so the caption is 0°F followed by the title.
  EXPECT_EQ(app->taskBar().windowTitle(), "0\u00B0F Lab");

  QSignalSpy spy(&f3.MSComm1(), &SensorReader::readingReady);
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(app->state.TaskBarMode, 1);
  // A reading while minimised renews the caption to 77.00°F Lab, with the task-bar mode still on.
  EXPECT_EQ(app->taskBar().windowTitle(), "77.00\u00B0F Lab");  // 25 °C with °F input

  // At the end the task-bar window goes with the program.
  QSignalSpy finished(app.get(), &OstrelaApp::finished);
  app->unloadProgram();
  EXPECT_EQ(finished.size(), 1);
  // Ending the program hides the task-bar window along with the rest.
  EXPECT_FALSE(app->taskBar().isVisible());
}

TEST_F(AppFixture, MinimisedWindowsCarryTheirTitleAsIconText) {
  auto app = makeApp();
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.Check2->setChecked(true);
  f3.TitleTxt->setText("Lab");
  f3.close();
  MainPanel& panel = app->mainPanel();
  // The panel's icon text is "Ostrela" before anything is minimised.
  EXPECT_EQ(panel.windowIconText(), "Ostrela");
  panel.show();
  panel.Min->click();
  ASSERT_EQ(app->state.TaskBarMode, 1);
  TaskBarWindow& bar = app->taskBar();
  EXPECT_EQ(bar.windowIconText(), "0\u00B0F Lab");

  // Kept equal as each reading renews the title.
  QSignalSpy spy(&f3.MSComm1(), &SensorReader::readingReady);
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(bar.windowTitle(), "77.00\u00B0F Lab");
  EXPECT_EQ(bar.windowIconText(), bar.windowTitle());
  // Setting the panel's title also sets its icon text to the same words.
  panel.setWindowTitle("Ostrela Lab");
  EXPECT_EQ(panel.windowIconText(), "Ostrela Lab");
}

// Where a second window cannot stand in the task bar and nothing says a
// window was minimised or restored (Wayland), the panel's own entry carries
// the reading while it is minimised, and it is back when activated.
TEST_F(AppFixture, WithoutATaskBarWindowThePanelsOwnTitleCarriesTheReading) {
  auto app = makeApp();
  // No second window in the task bar and no minimise or restore reported: the panel's own title
  // and icon text carry the reading instead.
  app->setTaskBarWindow(false);
  app->mainPanel().setMinimiseReported(false);
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.Check2->setChecked(true);
  f3.TitleTxt->setText("Lab");
  f3.close();
  MainPanel& panel = app->mainPanel();
  panel.show();
  panel.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  // The presets window is opened and made active, so the test can see it hide with the panel and
  // come back with it.
  app->showPresets();
  ASSERT_TRUE(QTest::qWaitForWindowActive(app->usefulTemperatures()));
  panel.Min->click();
  ASSERT_TRUE(panel.isMinimized());
  EXPECT_EQ(app->state.TaskBarMode, 1);
  EXPECT_FALSE(app->taskBarLoaded());
  EXPECT_EQ(panel.windowTitle(), "0\u00B0F Lab");
  EXPECT_EQ(panel.windowIconText(), "0\u00B0F Lab");
  EXPECT_FALSE(app->usefulTemperatures()->isVisible());

  QSignalSpy spy(&f3.MSComm1(), &SensorReader::readingReady);
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(panel.windowTitle(), "77.00\u00B0F Lab");

  // The compositor's next configure reports the panel normal, which Qt
  // passes on as this override: no restore.
  panel.overrideWindowState(Qt::WindowNoState);
  EXPECT_EQ(app->state.TaskBarMode, 1);
  EXPECT_EQ(panel.windowTitle(), "77.00\u00B0F Lab");
  EXPECT_FALSE(app->usefulTemperatures()->isVisible());

  // Its task-bar entry clicked, the compositor activates it: the title and
  // the list come back.
  QApplication::setActiveWindow(&panel);
  EXPECT_EQ(app->state.TaskBarMode, 0);
  EXPECT_EQ(panel.windowTitle(), "Ostrela");
  EXPECT_TRUE(app->usefulTemperatures()->isVisible());
  EXPECT_FALSE(app->taskBarLoaded());
  // A reading now leaves the title alone.
  f3.Timer1_Timer();
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(panel.windowTitle(), "Ostrela");
}

TEST_F(AppFixture, TheUsefulTemperaturesWindowFollowsThePanelIntoTheTaskBarAndBack) {
  auto app = makeApp();
  MainPanel& panel = app->mainPanel();
  panel.show();
  app->showPresets();
  ASSERT_NE(app->usefulTemperatures(), nullptr);
  panel.Min->click();
  // The presets window hides with the minimised panel and shows again on restore, keeping
  // PresetsShown at 1.
  EXPECT_FALSE(app->usefulTemperatures()->isVisible());
  panel.showNormal();
  EXPECT_TRUE(app->usefulTemperatures()->isVisible());
  EXPECT_EQ(app->state.PresetsShown, 1);
}

TEST_F(AppFixture, TheChartIsMadeAtTheFirstTemperaturePlotAndDrawsTheStartsPicture) {
  auto app = makeApp();
  EXPECT_EQ(app->chart(), nullptr);
  // Before the chart exists: another reading on the main panel, and a title.
  app->showReading(Reading::fromCelsius(100, false, 2));
  MonitoringSettingsPanel& f3 = app->monitoringSettings();
  f3.TitleTxt->setText("Cellar");
  f3.close();
  app->addChartPoint();
  EXPECT_EQ(app->chart(), nullptr);

  // The first temperature plot makes the chart and gives it the title set earlier.
  app->mainPanel().Command4_Click();
  ASSERT_NE(app->chart(), nullptr);
  QtChartWindow& chart = graph(*app);
  EXPECT_TRUE(chart.isVisible());
  EXPECT_EQ(chart.chartTitle(), "Cellar Temperature Plot");
  // The flat picture of the start, when the main panel showed 0, not 100.
  EXPECT_NEAR(chart.valueAxis()->min(), -0.5, 0.05);
  EXPECT_NEAR(chart.valueAxis()->max(), 0.5, 0.05);
  EXPECT_EQ(chart.line()->points().size(), 60);
}

TEST_F(AppFixture, WithoutAChartTheRestCarriesOnAndTheChartIsNotAskedForTwice) {
  // Counts the calls to the chart factory, which always returns nothing.
  int asked = 0;
  QTemporaryDir other;
  AppPaths paths{other.path(), other.path(), other.path()};
  // The sensor factory also returns nothing, so this app runs with no sensors and no chart.
  Services services{messages, clock,  paths,   [](int) { return std::unique_ptr<ModemLines>(); },
                    player,   player, nullptr, 2ms};
  services.chart = [&](ChartHost&, UserMessages&, const Clock&, const QString&) {
    ++asked;
    return std::unique_ptr<ChartWindow>();
  };
  OstrelaApp broken(services);
  broken.start();
  broken.showChart();
  broken.showChart();
  broken.addChartPoint();
  broken.setChartTitle("x");
  // After the first call returns nothing, neither a second show nor a point nor a title asks the
  // factory again.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(broken.chart(), nullptr);
  broken.showReading(Reading::fromCelsius(20, false, 2));
  // Readings still reach the main panel, and ending the program must work without a chart.
  EXPECT_FALSE(broken.mainPanel().Text2->text().isEmpty());
  broken.unloadProgram();
}
