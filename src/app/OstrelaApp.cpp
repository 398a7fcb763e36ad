/*
 * Builds the program in two stages: the main panel is created and loaded first, and the sensor
 * monitor, alarm settings, monitoring settings and HTTP face follow in finishStart. finishStart
 * runs once, either queued after the main panel's first paint or when any accessor needs a later
 * panel. The monitor cycle's signals drive what the main panel shows, and the converter's unit and
 * decimals flow back into the cycle's settings. At the end, unloadPanels hides and unloads every
 * window and emits finished once any mail transport has drained its pending e-mails.
 */
#include "app/OstrelaApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "alarm/SoundTable.h"
#include "app/AlarmSettingsPanel.h"
#include "app/AlertBox.h"
#include "app/MainPanel.h"
#include "app/MonitoringSettingsPanel.h"
#include "app/ResourceFiles.h"
#include "app/TaskBarWindow.h"
#include "converter/EntryValidation.h"
#include "mail/MailTransport.h"
#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"
#include "monitor/SensorMonitor.h"
#include "program/HttpFace.h"
#include "publish/Publisher.h"
#include "reference/UsefulTemperaturesWindow.h"
#include "sensor/SensorReader.h"
#include "shared/Clock.h"
#include "shared/OptionButtons.h"
#include "shared/SensorLabel.h"
#include "shared/UserMessages.h"

// The chart reads the main panel through the application object. The chart
// window is made when first needed, but its load draws the flat picture of the
// program start: while it loads, it reads the main panel as it was then.
class OstrelaApp::ChartLink : public ChartHost {
 public:
  explicit ChartLink(OstrelaApp& app) : app_(app) {}
  bool mainFahrenheitInput() const override {
    // atStart_ is set only while load() runs, so the chart's load sees the recorded snapshot and
    // every later call sees the live panel.
    return atStart_ ? atStart_->fahrenheit : app_.mainFahrenheitInput();
  }
  QString mainFromText() const override { return atStart_ ? atStart_->fromText : app_.mainFromText(); }
  QString mainToText() const override { return atStart_ ? atStart_->toText : app_.mainToText(); }
  QString mainDecimalsText() const override {
    return atStart_ ? atStart_->decimalsText : app_.mainDecimalsText();
  }
  QString thermometerTitle() const override { return app_.thermometerTitle(); }

  // Called from startMainPanel right after the main panel's load, so the snapshot holds the
  // panel's state before the user has edited anything.
  void recordStart() {
    start_ = MainPanelValues{app_.mainFahrenheitInput(), app_.mainFromText(), app_.mainToText(),
                             app_.mainDecimalsText()};
  }
  // The snapshot is switched on only for the duration of chart.load(); after it returns, every
  // getter reads the main panel again.
  void load(ChartWindow& chart) {
    atStart_ = &start_;
    chart.load();
    atStart_ = nullptr;
  }

 private:
  OstrelaApp& app_;
  MainPanelValues start_;
  const MainPanelValues* atStart_ = nullptr;
};

OstrelaApp::OstrelaApp(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), chartLink_(std::make_unique<ChartLink>(*this)) {}

OstrelaApp::~OstrelaApp() {
  // Panels refer to each other; the settings panel goes first.
  taskBar_.reset();
  // The monitoring settings panel holds references to the alarm settings panel and to the
  // monitor's cycle and link, so it is destroyed before both. The alarm settings panel holds the
  // monitor's alarm, so it goes before monitor_.
  monitoringSettings_.reset();
  alarmSettings_.reset();
  monitor_.reset();
  chart_.reset();
  usefulTemperatures_.reset();
  aboutWindow_.reset();
  main_.reset();
}

void OstrelaApp::start() {
  // Calling finishStart at once builds the hidden panels synchronously; the paint filter later
  // finds started_ set and does nothing.
  startMainPanel();
  finishStart();
}

void OstrelaApp::startMainPanel() {
  main_ = std::make_unique<MainPanel>(state, services_.messages, static_cast<MainPanelHost&>(*this));
  main_->load();
  // The settings panel's load clears the status line; the panel shows it
  // cleared from its first paint.
  main_->ProgressLbl->setText(QString());
  // These edits reach converterChoiceEdited, which returns early until the cycle exists;
  // finishStart calls it once so that earlier edits are not lost.
  for (QRadioButton* option : {main_->Option1, main_->Option2})
    connect(option, &QRadioButton::toggled, this, &OstrelaApp::converterChoiceEdited);
  connect(main_->Combo1, &QComboBox::currentTextChanged, this, &OstrelaApp::converterChoiceEdited);
  // The chart window comes with the first "Temperature Plot"; until then no
  // reading needs it, as plotting starts only with its Activate.
  chartLink_->recordStart();
  state.TaskBarMode = 0;
  main_->installEventFilter(this);
}

bool OstrelaApp::eventFilter(QObject* watched, QEvent* event) {
  // The hidden panels are made once the main panel is on the screen: the
  // user sees it sooner, and nothing can reach them before it is.
  if (watched == main_.get() && event->type() == QEvent::Paint && !started_) {
    // The filter is removed at once so that further paints queue nothing more. The queued call
    // makes finishStart run after the paint event has finished, not inside it.
    main_->removeEventFilter(this);
    QMetaObject::invokeMethod(this, &OstrelaApp::finishStart, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void OstrelaApp::finishStart() {
  // Every accessor calls this, so the started_ guard makes repeated calls cheap. The !main_ check
  // covers calls made before startMainPanel.
  if (started_ || !main_) return;
  started_ = true;
  main_->removeEventFilter(this);
  if (!usefulTemperatures_) loadUsefulTemperatures();
  monitor_ =
      std::make_unique<SensorMonitor>(state, services_.clock,
                                      SensorMonitor::Setup{services_.ports, services_.paths.programDir,
                                                           services_.conversionWait, services_.remote});
  // A borrowed pointer into monitor_; it lives exactly as long as the monitor does.
  cycle_ = &monitor_->cycle();
  // The panels show what the monitor emits.
  connect(cycle_, &MonitorCycle::statusChanged, this, &OstrelaApp::showStatus);
  connect(cycle_, &MonitorCycle::readingShown, this, &OstrelaApp::showReading);
  connect(cycle_, &MonitorCycle::chartPointDue, this,
          [this](const std::optional<Reading>& r) { addChartPoint(r); });
  connect(cycle_, &MonitorCycle::taskBarCaptionChanged, this, &OstrelaApp::showTaskBarCaption);
  connect(monitor_.get(), &SensorMonitor::notice, this, &OstrelaApp::notify);
  cycle_->setConverterShows([this] { return converterShows(); });
  alarmSettings_ = std::make_unique<AlarmSettingsPanel>(
      services_.messages, static_cast<AlarmHost&>(*this), services_.clock, monitor_->alarm(),
      services_.alertPlayer, services_.testPlayer, services_.mail, services_.paths.soundDir);
  if (services_.http) {
    // The HTTP face sees each reading before MQTT does.
    httpObserver_ =
        std::make_unique<ObservingPublisher>([this](const PublishedReading& r) { serveOverHttp(&r); });
    // With HTTP enabled, each published reading passes through the observer to the HTTP face first
    // and is then forwarded to the MQTT publisher.
    httpObserver_->setNext(services_.publisher);
    cycle_->setPublisher(httpObserver_.get(), services_.portModels);
  } else {
    cycle_->setPublisher(services_.publisher, services_.portModels);
  }
  // Pushes the main panel's current unit and decimal places into the newly made cycle's settings.
  converterChoiceEdited();
  monitoringSettings_ =
      std::make_unique<MonitoringSettingsPanel>(state, services_.messages, static_cast<MonitorHost&>(*this),
                                                services_.clock, *alarmSettings_, *cycle_, monitor_->link());
  // The remote port and port descriptions are set before load, so load already sees them.
  monitoringSettings_->setRemotePort(services_.remotePort);
  monitoringSettings_->describePorts(services_.portDescriptions);
  monitoringSettings_->load(services_.paths.startupDir);
  alarmSettings_->load();
  writeSoundFiles();
  makeChartsDir();
  // Describes the sensor to the HTTP face at start-up, without a reading, so it is configured
  // before the first publish.
  serveOverHttp(nullptr);
}

void OstrelaApp::serveOverHttp(const PublishedReading* reading) {
  if (!services_.http || !cycle_) return;
  const MonitorSettings& m = cycle_->settings();
  const AlarmSettings& alarm = monitor_->alarm().settings();
  HttpSensor sensor;
  sensor.title = m.title.trimmed();
  sensor.name = sensorLabel(QString(), sensor.title);
  sensor.source =
      m.attached() ? QStringLiteral("remote:") + m.serverHost : services_.portSources.value(m.port - 1);
  sensor.fahrenheitShown = m.fahrenheitInput;
  // When the settings hold no decimal places, 2 is reported.
  sensor.decimals = m.places.value_or(2);
  sensor.refreshMs = m.refreshMs;
  sensor.alarmArmed = alarm.armed;
  sensor.limits = alarm.limits;
  sensor.limitsCelsius = alarm.celsius;
  HttpFace& http = *services_.http;
  // Described anew only when the panels changed it: the server starts once.
  if (http.settings() != services_.httpSettings || http.sensors() != QList<HttpSensor>{sensor})
    http.configure(services_.httpSettings, {sensor});
  if (reading) http.take(QString(), *reading);
}

// Like alarmSettings() and monitor(), this forces finishStart so that a caller before the first
// paint still gets a built panel.
MonitoringSettingsPanel& OstrelaApp::monitoringSettings() {
  finishStart();
  return *monitoringSettings_;
}

MonitorCycle& OstrelaApp::monitor() {
  finishStart();
  return *cycle_;
}

void OstrelaApp::converterChoiceEdited() {
  if (!cycle_) return;
  MonitorSettings s = cycle_->settings();
  s.fahrenheitInput = main_->Option1->isChecked();
  s.places = converter::decimalPlacesFromText(main_->Combo1->currentText());
  cycle_->setSettings(s);
}

AlarmSettingsPanel& OstrelaApp::alarmSettings() {
  finishStart();
  return *alarmSettings_;
}

void OstrelaApp::writeSoundFiles() {
  // Each sound in start-up order is written from its resource to its file in the sound directory.
  for (int index : sounds::StartupOrder) {
    const AlarmSound& sound = sounds::ByListIndex[index];
    writeResourceFile(QString::fromLatin1(sound.resource),
                      sounds::fileForIndex(services_.paths.soundDir, index));
  }
}

QString OstrelaApp::chartsDir() const {
  return AppPaths::withSlash(services_.paths.programDir) + QStringLiteral("Charts");
}

void OstrelaApp::makeChartsDir() {
  // With no program directory, no Charts directory is created.
  if (!services_.paths.programDir.isEmpty()) QDir().mkpath(chartsDir());
}

void OstrelaApp::loadUsefulTemperatures() {
  usefulTemperatures_ = std::make_unique<UsefulTemperaturesWindow>(state, static_cast<PresetHost&>(*this));
  // A closed reference window is let go; the next "List" loads a new one.
  connect(usefulTemperatures_.get(), &UsefulTemperaturesWindow::unloaded, this,
          [this] { usefulTemperatures_.release()->deleteLater(); });
  usefulTemperatures_->load();
}

void OstrelaApp::showPresets() {
  finishStart();
  if (!usefulTemperatures_) loadUsefulTemperatures();
  usefulTemperatures_->show();
  usefulTemperatures_->raise();
  usefulTemperatures_->activateWindow();
  state.PresetsShown = 1;
}

void OstrelaApp::showAbout() {
  if (!aboutWindow_) {
    aboutWindow_ = std::make_unique<AboutWindow>(services_.openUrl);
    connect(aboutWindow_.get(), &AboutWindow::unloaded, this,
            [this] { aboutWindow_.release()->deleteLater(); });
    aboutWindow_->load();
  }
  aboutWindow_->show();
  aboutWindow_->raise();
  aboutWindow_->activateWindow();
}

void OstrelaApp::deselectPreset() {
  if (usefulTemperatures_) usefulTemperatures_->deselectPreset();
}

void OstrelaApp::setMainFromText(const QString& text) { main_->Text1->setText(text); }
void OstrelaApp::pressFarCmnd() { main_->FarCmnd(); }
void OstrelaApp::pressCelCmnd() { main_->CelCmnd(); }

void OstrelaApp::hidePresets() {
  if (usefulTemperatures_) usefulTemperatures_->hide();
}

void OstrelaApp::showMonitoringSettings() {
  finishStart();
  // Monitoring and every remote socket are stopped before the panel is shown, so settings are
  // edited while nothing runs.
  monitoringSettings_->stopMonitoring();
  monitoringSettings_->closeRemote();
  state.ClientConnected = false;
  cycle_->showStatus(QString());
  monitoringSettings_->show();
  monitoringSettings_->raise();
  monitoringSettings_->activateWindow();
  // isTicked requires Qt::Checked, so a greyed Check2 (partial state) does not lead to unticking
  // it here.
  if (MonitoringSettingsPanel::isTicked(monitoringSettings_->Check2) &&
      MonitoringSettingsPanel::isTicked(monitoringSettings_->ChkRemMon) &&
      monitoringSettings_->OpClient->isChecked())
    monitoringSettings_->Check2->setChecked(false);
  setAlarmLabel(monitor_->alarm().settings().armed ? QStringLiteral("Alarm Set")
                                                   : QStringLiteral("Alarm Not Set"));
}

void OstrelaApp::hideEveryWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
}

void OstrelaApp::unloadProgram() { main_->closeProgram(); }

bool OstrelaApp::closeWaitsForAlert() {
  finishStart();
  // True when the alarm cannot let the program exit now, meaning the close must wait for the
  // alert.
  return !monitor_->alarm().exitNowOrAfterAlert();
}

void OstrelaApp::unloadPanels() {
  // The unload sequence runs once; finishStart first ensures every panel it touches exists.
  if (unloaded_) return;
  unloaded_ = true;
  finishStart();
  monitoringSettings_->closeRemote();
  // The user sees the program gone at once, even while an alert e-mail is
  // still on its way.
  hideEveryWindow();
  // Deselected before unload, which applies the settings once more, so the settings applied at the
  // end no longer have OpClient chosen.
  deselectOption(monitoringSettings_->OpClient);
  monitoringSettings_->unload();
  monitoringSettings_->hide();
  main_->freeWindowRegion();
  if (aboutWindow_) aboutWindow_->close();
  // The alarm panel's timer is stopped before that panel unloads, so it cannot fire during the
  // unload.
  alarmSettings_->Timer1().stop();
  alarmSettings_->unload();
  alarmSettings_->hide();
  if (usefulTemperatures_) usefulTemperatures_->unload();
  if (chart_) chart_->unload();
  if (taskBar_) taskBar_->hide();
  main_->hide();
  // An alert or return-to-normal e-mail must not be lost because the program
  // ends: the transport gets a bounded time to deliver what it holds.
  if (!services_.mail) {
    // With no mail transport there is nothing to wait for, so finished is emitted synchronously.
    emit finished();
    return;
  }
  // The single-shot connection emits finished on the first drained signal only; finishPending is
  // bounded by mailFinishBound (20 s by default).
  connect(services_.mail, &MailTransport::drained, this, &OstrelaApp::finished, Qt::SingleShotConnection);
  services_.mail->finishPending(services_.mailFinishBound);
}

QString OstrelaApp::mainFromText() const { return main_->Text1->text(); }
QString OstrelaApp::mainToText() const { return main_->Text2->text(); }
bool OstrelaApp::mainFahrenheitInput() const { return main_->Option1->isChecked(); }
QString OstrelaApp::thermometerTitle() const {
  return monitoringSettings_ ? monitoringSettings_->TitleTxt->text() : QString();
}
void OstrelaApp::setAlarmLabel(const QString& text) {
  if (monitoringSettings_) monitoringSettings_->AlarmLbl->setText(text);
}
QString OstrelaApp::mainDecimalsText() const { return main_->Combo1->currentText(); }

// Before finishStart there is no cycle, so no reading is reported.
std::optional<Reading> OstrelaApp::shownReading() const { return cycle_ ? cycle_->shown() : std::nullopt; }

void OstrelaApp::showStatus(const QString& status) { main_->ProgressLbl->setText(status); }

void OstrelaApp::showReading(const Reading& reading) {
  // A server's reading brings its unit and, when it says them, its decimal places.
  if (reading.remote) {
    if (reading.places) {
      // The combo's index is the place count minus one: a reading with 3 places selects index 2
      // and shows "3". This change and the unit toggle below go through converterChoiceEdited, so
      // the cycle's settings follow the server's.
      main_->Combo1->setCurrentIndex(*reading.places - 1);
      main_->Combo1->setEditText(QString::number(*reading.places));
    }
    (reading.fahrenheitInput ? main_->Option1 : main_->Option2)->setChecked(true);
  }
  main_->Text1->setText(reading.inputText);
  // The converter draws the thermometer; both values shown are the reading's
  // own. The keyboard focus stays where the user has it.
  main_->convertReading();
  // The output text is set after convertReading, so the shown value is the reading's own text and
  // not the converter's recomputed result.
  main_->Text2->setText(reading.outputText);
}

// Given to the cycle via setConverterShows in finishStart, so the cycle can read the converter's
// unit, input and output at any time.
Reading OstrelaApp::converterShows() const {
  Reading r;
  r.fahrenheitInput = mainFahrenheitInput();
  r.inputText = mainFromText();
  r.outputText = mainToText();
  return r;
}

void OstrelaApp::notify(const QString& title, const QString& text) {
  services_.messages.notify(title, text, UserMessages::Icon::Information);
}

void OstrelaApp::setTitleLabel(const QString& text) { main_->TitLbl->setText(text); }
// The reading itself is ignored; the chart's Command1 takes the point, and nothing happens until
// the chart is loaded.
void OstrelaApp::addChartPoint(const std::optional<Reading>&) {
  if (chart_) chart_->Command1();
}
void OstrelaApp::setChartTitle(const QString& title) {
  if (chart_)
    chart_->setChartTitle(title);
  else
    chartTitle_ = title;
}

ChartWindow* OstrelaApp::loadChart() {
  // The factory is tried only once: if it returns null, chartTried_ stays set and every later call
  // returns null without trying again.
  if (chart_ || chartTried_ || !services_.chart) return chart_.get();
  chartTried_ = true;
  chart_ = services_.chart(*chartLink_, services_.messages, services_.clock, chartsDir());
  if (!chart_) return nullptr;
  chartLink_->load(*chart_);
  // std::exchange applies the pending title and clears it in one step, so it is never applied
  // twice.
  if (chartTitle_) chart_->setChartTitle(*std::exchange(chartTitle_, std::nullopt));
  return chart_.get();
}

void OstrelaApp::showChart() {
  if (ChartWindow* chart = loadChart()) chart->showChart();
}
