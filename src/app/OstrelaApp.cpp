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
#include "app/AlarmForm.h"
#include "app/Form3.h"
#include "app/Form4.h"
#include "app/Module1.h"
#include "app/frmTaskBar.h"
#include "app/frmtemperature.h"
#include "converter/EntryValidation.h"
#include "mail/MailTransport.h"
#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"
#include "monitor/SensorMonitor.h"
#include "program/HttpFace.h"
#include "publish/Publisher.h"
#include "reference/Form1.h"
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
    return atStart_ ? atStart_->fahrenheit : app_.mainFahrenheitInput();
  }
  QString mainFromText() const override { return atStart_ ? atStart_->fromText : app_.mainFromText(); }
  QString mainToText() const override { return atStart_ ? atStart_->toText : app_.mainToText(); }
  QString mainDecimalsText() const override {
    return atStart_ ? atStart_->decimalsText : app_.mainDecimalsText();
  }
  QString thermometerTitle() const override { return app_.thermometerTitle(); }

  void recordStart() {
    start_ = MainPanelValues{app_.mainFahrenheitInput(), app_.mainFromText(), app_.mainToText(),
                             app_.mainDecimalsText()};
  }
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
  form3_.reset();
  form4_.reset();
  monitor_.reset();
  chart_.reset();
  form1_.reset();
  form2_.reset();
  main_.reset();
}

void OstrelaApp::start() {
  startMainPanel();
  finishStart();
}

void OstrelaApp::startMainPanel() {
  main_ = std::make_unique<frmtemperature>(state, services_.messages, static_cast<MainPanelHost&>(*this));
  main_->load();
  // The settings panel's load clears the status line; the panel shows it
  // cleared from its first paint.
  main_->ProgressLbl->setText(QString());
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
    main_->removeEventFilter(this);
    QMetaObject::invokeMethod(this, &OstrelaApp::finishStart, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void OstrelaApp::finishStart() {
  if (started_ || !main_) return;
  started_ = true;
  main_->removeEventFilter(this);
  if (!form1_) loadForm1();
  monitor_ =
      std::make_unique<SensorMonitor>(state, services_.clock, static_cast<MonitorViews&>(*this),
                                      SensorMonitor::Setup{services_.ports, services_.paths.programDir,
                                                           services_.conversionWait, services_.remote});
  cycle_ = &monitor_->cycle();
  form4_ = std::make_unique<Form4>(services_.messages, static_cast<AlarmHost&>(*this), services_.clock,
                                   monitor_->alarm(), services_.alertPlayer, services_.testPlayer,
                                   services_.mail, services_.paths.soundDir);
  if (services_.http) {
    // The HTTP face sees each reading before MQTT does.
    httpObserver_ =
        std::make_unique<ObservingPublisher>([this](const PublishedReading& r) { serveOverHttp(&r); });
    httpObserver_->setNext(services_.publisher);
    cycle_->setPublisher(httpObserver_.get(), services_.portModels);
  } else {
    cycle_->setPublisher(services_.publisher, services_.portModels);
  }
  converterChoiceEdited();
  form3_ = std::make_unique<Form3>(state, services_.messages, static_cast<MonitorHost&>(*this),
                                   services_.clock, *form4_, *cycle_, monitor_->link());
  form3_->setRemotePort(services_.remotePort);
  form3_->describePorts(services_.portDescriptions);
  form3_->load(services_.paths.startupDir);
  form4_->load();
  writeSoundFiles();
  makeChartsDir();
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

Form3& OstrelaApp::form3() {
  finishStart();
  return *form3_;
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

Form4& OstrelaApp::form4() {
  finishStart();
  return *form4_;
}

void OstrelaApp::writeSoundFiles() {
  for (int index : sounds::StartupOrder) {
    const AlarmSound& sound = sounds::ByListIndex[index];
    LoadDataIntoFile(QString::fromLatin1(sound.resource),
                     sounds::fileForIndex(services_.paths.soundDir, index));
  }
}

QString OstrelaApp::chartsDir() const {
  return AppPaths::withSlash(services_.paths.programDir) + QStringLiteral("Charts");
}

void OstrelaApp::makeChartsDir() {
  if (!services_.paths.programDir.isEmpty()) QDir().mkpath(chartsDir());
}

void OstrelaApp::loadForm1() {
  form1_ = std::make_unique<Form1>(state, static_cast<PresetHost&>(*this));
  // A closed reference window is let go; the next "List" loads a new one.
  connect(form1_.get(), &Form1::unloaded, this, [this] { form1_.release()->deleteLater(); });
  form1_->load();
}

void OstrelaApp::showPresets() {
  finishStart();
  if (!form1_) loadForm1();
  form1_->show();
  form1_->raise();
  form1_->activateWindow();
  state.PresetsShown = 1;
}

void OstrelaApp::showAbout() {
  if (!form2_) {
    form2_ = std::make_unique<Form2>(services_.openUrl);
    connect(form2_.get(), &Form2::unloaded, this, [this] { form2_.release()->deleteLater(); });
    form2_->load();
  }
  form2_->show();
  form2_->raise();
  form2_->activateWindow();
}

void OstrelaApp::deselectPreset() {
  if (form1_) form1_->deselectPreset();
}

void OstrelaApp::setMainFromText(const QString& text) { main_->Text1->setText(text); }
void OstrelaApp::pressFarCmnd() { main_->FarCmnd(); }
void OstrelaApp::pressCelCmnd() { main_->CelCmnd(); }

void OstrelaApp::hidePresets() {
  if (form1_) form1_->hide();
}

void OstrelaApp::showVovovizingSettings() {
  finishStart();
  form3_->stopMonitoring();
  form3_->closeRemote();
  state.ClientConnected = false;
  cycle_->showStatus(QString());
  form3_->show();
  form3_->raise();
  form3_->activateWindow();
  if (Form3::isTicked(form3_->Check2) && Form3::isTicked(form3_->ChkRemMon) && form3_->OpClient->isChecked())
    form3_->Check2->setChecked(false);
  setAlarmLabel(monitor_->alarm().settings().armed ? QStringLiteral("Alarm Set")
                                                   : QStringLiteral("Alarm Not Set"));
}

void OstrelaApp::hideEveryWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
}

void OstrelaApp::unloadProgram() { main_->CmndUnload(); }

bool OstrelaApp::closeWaitsForAlert() {
  finishStart();
  return !monitor_->alarm().exitNowOrAfterAlert();
}

void OstrelaApp::unloadPanels() {
  if (unloaded_) return;
  unloaded_ = true;
  finishStart();
  form3_->closeRemote();
  // The user sees the program gone at once, even while an alert e-mail is
  // still on its way.
  hideEveryWindow();
  deselectOption(form3_->OpClient);
  form3_->unload();
  form3_->hide();
  main_->freeWindowRegion();
  if (form2_) form2_->close();
  form4_->Timer1().stop();
  form4_->unload();
  form4_->hide();
  if (form1_) form1_->unload();
  if (chart_) chart_->unload();
  if (taskBar_) taskBar_->hide();
  main_->hide();
  // An alert or return-to-normal e-mail must not be lost because the program
  // ends: the transport gets a bounded time to deliver what it holds.
  if (!services_.mail) {
    emit finished();
    return;
  }
  connect(services_.mail, &MailTransport::drained, this, &OstrelaApp::finished, Qt::SingleShotConnection);
  services_.mail->finishPending(services_.mailFinishBound);
}

QString OstrelaApp::mainFromText() const { return main_->Text1->text(); }
QString OstrelaApp::mainToText() const { return main_->Text2->text(); }
bool OstrelaApp::mainFahrenheitInput() const { return main_->Option1->isChecked(); }
QString OstrelaApp::thermometerTitle() const { return form3_ ? form3_->TitleTxt->text() : QString(); }
void OstrelaApp::setAlarmLabel(const QString& text) {
  if (form3_) form3_->AlarmLbl->setText(text);
}
QString OstrelaApp::mainDecimalsText() const { return main_->Combo1->currentText(); }

std::optional<Reading> OstrelaApp::shownReading() const { return cycle_ ? cycle_->shown() : std::nullopt; }

void OstrelaApp::showStatus(const QString& status) { main_->ProgressLbl->setText(status); }

void OstrelaApp::showReading(const Reading& reading) {
  // A server's reading brings its unit and, when it says them, its decimal places.
  if (reading.remote) {
    if (reading.places) {
      main_->Combo1->setCurrentIndex(*reading.places - 1);
      main_->Combo1->setEditText(QString::number(*reading.places));
    }
    (reading.fahrenheitInput ? main_->Option1 : main_->Option2)->setChecked(true);
  }
  main_->Text1->setText(reading.inputText);
  // The converter draws the thermometer; both values shown are the reading's
  // own. The keyboard focus stays where the user has it.
  main_->convertReading();
  main_->Text2->setText(reading.outputText);
}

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
  if (chart_ || chartTried_ || !services_.chart) return chart_.get();
  chartTried_ = true;
  chart_ = services_.chart(*chartLink_, services_.messages, services_.clock, chartsDir());
  if (!chart_) return nullptr;
  chartLink_->load(*chart_);
  if (chartTitle_) chart_->setChartTitle(*std::exchange(chartTitle_, std::nullopt));
  return chart_.get();
}

void OstrelaApp::showChart() {
  if (ChartWindow* chart = loadChart()) chart->showChart();
}
