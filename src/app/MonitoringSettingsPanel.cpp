/*
 * Builds the monitoring settings window and keeps the monitor cycle's settings in step with it:
 * every edit to the title, role, server address or log choices is copied into the cycle at once,
 * while the port and refresh-rate radios are applied by their own setters. The constructor builds
 * the controls before wiring them, and load() then fills them from the settings file. Closing the
 * window only hides it and starts whichever mode the choices allow through startMode, naming that
 * mode in the host's title label. unload() sets a flag first, so the same path also shuts
 * monitoring, the port and the remote link down.
 */
#include "app/MonitoringSettingsPanel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/AlarmSettingsPanel.h"
#include "app/AlertBox.h"
#include "app/Ini.h"
#include "app/MonitorHost.h"
#include "chart/ChartModel.h"
#include "logging/LogRecorder.h"
#include "monitor/ModeStart.h"
#include "monitor/MonitorCycle.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteServer.h"
#include "sensor/SensorReader.h"
#include "shared/Clock.h"
#include "shared/PlainText.h"
#include "shared/ProgramState.h"
#include "shared/ResourceImages.h"
#include "shared/UserMessages.h"
#include "shared/WindowKeys.h"

namespace {

// Tags a widget with its object name and, only when a tip is given, sets it as both tooltip and
// accessible description; it returns the widget so that a `new` expression can be wrapped in
// place.
template <typename T>
T* named(T* widget, const char* name, const QString& toolTip = QString()) {
  widget->setObjectName(QString::fromLatin1(name));
  if (!toolTip.isEmpty()) {
    widget->setToolTip(toolTip);
    widget->setAccessibleDescription(toolTip);
  }
  return widget;
}

}  // namespace

// Qt::Window makes the panel a top-level window even though it has a parent; Timer1 and
// WinsockTimer are initialised from the cycle's timer and the link's status timer.
MonitoringSettingsPanel::MonitoringSettingsPanel(ProgramState& state, UserMessages& messages,
                                                 MonitorHost& host, Clock& clock,
                                                 AlarmSettingsPanel& alarmSettings, MonitorCycle& cycle,
                                                 RemoteLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window),
      Timer1(cycle.timer()),
      WinsockTimer(link.statusTimer()),
      state_(state),
      messages_(messages),
      host_(host),
      clock_(clock),
      alarmSettings_(alarmSettings),
      cycle_(cycle),
      link_(link) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Ostrela Vovovizing"));
  // This must come before the connect loops below, which dereference the control pointers it
  // creates.
  buildControls();
  showLabelsAsPlainText(this);
  closeOnEscape(*this);

  // These use clicked rather than toggled, so a setChecked from code, such as loading the settings
  // file, never reaches the setters; load() calls them directly for that reason.
  for (QRadioButton* b : {option_1_sec, option_5_sec, option_30_sec})
    connect(b, &QRadioButton::clicked, this, &MonitoringSettingsPanel::SetRefreshRate);
  for (QRadioButton* b : {option_com1, option_com2, option_com3})
    connect(b, &QRadioButton::clicked, this, &MonitoringSettingsPanel::SetCommPort);
  connect(AlarmMnuCmnd, &QPushButton::clicked, this, &MonitoringSettingsPanel::AlarmMnuCmnd_Click);
  // Every edit reaches the cycle at once, as it reads these choices at each reading.
  for (QCheckBox* box : {Check2, ChkRemMon, Check3})
    connect(box, &QCheckBox::stateChanged, this, &MonitoringSettingsPanel::settingsEdited);
  for (QRadioButton* b : {OpServer, OpClient, OpNewFile, OpMFile})
    connect(b, &QRadioButton::toggled, this, &MonitoringSettingsPanel::settingsEdited);
  for (QLineEdit* box : {TitleTxt, TxtPCName})
    connect(box, &QLineEdit::textChanged, this, &MonitoringSettingsPanel::settingsEdited);
}

// Copies the cycle's current settings, overwrites only the fields this panel's boxes own and
// writes them back, so the port and refresh rate set elsewhere survive; the daily-file choice is
// read from OpNewFile alone, so OpMFile counts only by unchecking it.
void MonitoringSettingsPanel::settingsEdited() {
  MonitorSettings s = cycle_.settings();
  s.title = TitleTxt->text();
  s.local = isTicked(Check2);
  s.remote = isTicked(ChkRemMon);
  s.server = OpServer->isChecked();
  s.client = OpClient->isChecked();
  s.serverHost = TxtPCName->text();
  s.logEnabled = isTicked(Check3);
  s.dailyLogFiles = OpNewFile->isChecked();
  cycle_.setSettings(s);
}

SensorReader& MonitoringSettingsPanel::MSComm1() { return cycle_.sensor(); }

MonitoringSettingsPanel::~MonitoringSettingsPanel() = default;

// The panel's layout is a vertical stack of a title row, then the local sensor, remote role,
// logging and alert groups, each built inside its own group box.
void MonitoringSettingsPanel::buildControls() {
  auto* top = new QVBoxLayout(this);

  auto* titleRow = new QHBoxLayout;
  Label1 = named(new QLabel(QStringLiteral("Label This Thermometer As:"), this), "Label1");
  TitleTxt =
      named(new QLineEdit(this), "TitleTxt",
            QStringLiteral("Appears on Thermometer Panel, on Chart, in File Name of Chart picture and in Log "
                           "File Name and in Email Alert"));
  TitleTxt->setAccessibleName(QStringLiteral("Thermometer title"));
  Label1->setBuddy(TitleTxt);
  titleRow->addWidget(Label1);
  titleRow->addWidget(TitleTxt);
  top->addLayout(titleRow);

  Frame1 = named(new QGroupBox(QStringLiteral("Local Vovovizing - Sensor Settings"), this), "Frame1");
  auto* f1 = new QHBoxLayout(Frame1);
  Check2 = named(new QCheckBox(QStringLiteral("Enable"), Frame1), "Check2",
                 QStringLiteral("Activate Local Vovovizing"));
  f1->addWidget(Check2);
  Frame3 = named(new QGroupBox(QStringLiteral("Com Port"), Frame1), "Frame3");
  auto* f3 = new QVBoxLayout(Frame3);
  const QString portTip = QStringLiteral("Choose Com Port the Ostrela sensor is connected to");
  option_com1 = named(new QRadioButton(QStringLiteral("Com1"), Frame3), "option_com1", portTip);
  option_com2 = named(new QRadioButton(QStringLiteral("Com2"), Frame3), "option_com2", portTip);
  option_com3 = named(new QRadioButton(QStringLiteral("Com3"), Frame3), "option_com3", portTip);
  for (auto* b : {option_com1, option_com2, option_com3}) f3->addWidget(b);
  f1->addWidget(Frame3);
  Frame4 = named(new QGroupBox(QStringLiteral("Refresh Rate"), Frame1), "Frame4");
  auto* f4 = new QVBoxLayout(Frame4);
  option_1_sec = named(new QRadioButton(QStringLiteral("1sec"), Frame4), "option_1_sec",
                       QStringLiteral("Temperature readings updated every second"));
  option_5_sec = named(new QRadioButton(QStringLiteral("5sec"), Frame4), "option_5_sec",
                       QStringLiteral("Temperature readings updated every 5 seconds"));
  option_30_sec = named(new QRadioButton(QStringLiteral("30sec"), Frame4), "option_30_sec",
                        QStringLiteral("Temperature readings updated every 30 seconds"));
  for (auto* b : {option_1_sec, option_5_sec, option_30_sec}) f4->addWidget(b);
  f1->addWidget(Frame4);
  // Hidden and connected to nothing here; it is still listed in controls_, so it takes part in
  // loading the settings.
  check_farenheit = named(new QCheckBox(QStringLiteral("Check4"), Frame1), "check_farenheit");
  check_farenheit->hide();  // present for the settings file, used by nothing
  top->addWidget(Frame1);

  Frame2 =
      named(new QGroupBox(QStringLiteral("Remote Vovovizing - Set As Client Or Server"), this), "Frame2");
  auto* f2 = new QVBoxLayout(Frame2);
  auto* roleRow = new QHBoxLayout;
  ChkRemMon = named(new QCheckBox(QStringLiteral("Enable"), Frame2), "ChkRemMon",
                    QStringLiteral("Activate Remote Vovovizing"));
  OpServer = named(new QRadioButton(QStringLiteral("Server"), Frame2), "OpServer",
                   QStringLiteral("Make this Thermometer a Server"));
  OpClient = named(new QRadioButton(QStringLiteral("Client - Attach to Server:"), Frame2), "OpClient",
                   QStringLiteral("Make this Thermometer a Client"));
  roleRow->addWidget(ChkRemMon);
  roleRow->addWidget(OpServer);
  roleRow->addWidget(OpClient);
  f2->addLayout(roleRow);
  TxtPCName = named(new QLineEdit(Frame2), "TxtPCName",
                    QStringLiteral("Address of Server this Client Thermometer should attach to"));
  TxtPCName->setAccessibleName(QStringLiteral("Server address"));
  f2->addWidget(TxtPCName);
  Label2 = named(new QLabel(QStringLiteral("Name of this PC:"), Frame2), "Label2");
  Label3 = named(new QLabel(QStringLiteral("IP Address of this PC:"), Frame2), "Label3");
  f2->addWidget(Label2);
  f2->addWidget(Label3);
  top->addWidget(Frame2);

  Frame5 = named(new QGroupBox(QStringLiteral("Reporting - Log Results"), this), "Frame5");
  auto* f5 = new QVBoxLayout(Frame5);
  Check3 = named(new QCheckBox(QStringLiteral("Enable"), Frame5), "Check3",
                 QStringLiteral("Activate Logging of Results to File"));
  OpNewFile = named(new QRadioButton(QStringLiteral("Create New File Each Time"), Frame5), "OpNewFile",
                    QStringLiteral("New File created every time Logging enabled, and for each Day"));
  OpMFile = named(new QRadioButton(QStringLiteral("Append To Master File"), Frame5), "OpMFile",
                  QStringLiteral("Continuously log results into the one Master File"));
  for (QWidget* w :
       {static_cast<QWidget*>(Check3), static_cast<QWidget*>(OpNewFile), static_cast<QWidget*>(OpMFile)})
    f5->addWidget(w);
  top->addWidget(Frame5);

  Frame6 = named(new QGroupBox(QStringLiteral("Alert Settings"), this), "Frame6");
  auto* f6 = new QHBoxLayout(Frame6);
  AlarmMnuCmnd = named(new QPushButton(QStringLiteral("Alarm Menu"), Frame6), "AlarmMnuCmnd",
                       QStringLiteral("Open Alarm Menu"));
  AlarmLbl = named(new QLabel(QStringLiteral("Alarm Not Set"), Frame6), "AlarmLbl",
                   QStringLiteral("Status of Alarm as set in Alarm Menu"));
  f6->addWidget(AlarmMnuCmnd);
  f6->addWidget(AlarmLbl);
  top->addWidget(Frame6);

  // load() hands this list, in this order, to ini::LoadSettings, so a new control belongs here if
  // it is to be loaded with the others.
  controls_ = {Label1,          TitleTxt,     Frame1,    Check2,       Frame3,       option_com1,
               option_com2,     option_com3,  Frame4,    option_1_sec, option_5_sec, option_30_sec,
               check_farenheit, Frame2,       ChkRemMon, OpServer,     OpClient,     TxtPCName,
               Label2,          Label3,       Frame5,    Check3,       OpNewFile,    OpMFile,
               Frame6,          AlarmMnuCmnd, AlarmLbl};
}

QList<QWidget*> MonitoringSettingsPanel::controlsInOrder() const { return controls_; }

// After the settings file fills the controls, the port and refresh rate are pushed to the cycle by
// hand, and both timers are stopped, so nothing runs until the settings are applied. The title and
// server address are then always emptied and the master file chosen, whatever was loaded; where
// that changes a value, settingsEdited carries it to the cycle.
void MonitoringSettingsPanel::load(const QString& startDir) {
  setWindowIcon(resourceIcon(QStringLiteral(":/icons/VOVOVIZINGSETTINGS")));
  state_.StartDir = startDir;
  ini::LoadSettings(startDir, controlsInOrder());
  SetCommPort();
  SetRefreshRate();
  Timer1.stop();
  WinsockTimer.stop();
  setStatus(QString());
  Label2->setText(QStringLiteral("Name of this PC: ") + QSysInfo::machineHostName());
  Label3->setText(QStringLiteral("IP Address of this PC: ") + link_.localAddress());
  TxtPCName->clear();
  TitleTxt->clear();
  OpMFile->setChecked(true);
}

// Pairs devices with the three port choices by index, and entries beyond either list are ignored:
// with two devices, Com1 and Com2 get the device in their tip, while Com3 keeps the tip set in
// buildControls.
void MonitoringSettingsPanel::describePorts(const QStringList& devices) {
  const QList<QRadioButton*> choices{option_com1, option_com2, option_com3};
  for (qsizetype i = 0; i < choices.size() && i < devices.size(); ++i) {
    const QString tip =
        QStringLiteral("Choose Com Port the Ostrela sensor is connected to\n(reads %1)").arg(devices[i]);
    choices[i]->setToolTip(tip);
    choices[i]->setAccessibleDescription(tip);
  }
}

// Any state other than 5 s or 30 s, including no choice at all, gives 1100 ms.
void MonitoringSettingsPanel::SetRefreshRate() {
  MonitorSettings s = cycle_.settings();
  s.refreshMs = option_5_sec->isChecked() ? 5000 : option_30_sec->isChecked() ? 30000 : 1100;
  cycle_.setSettings(s);
}

// With no port checked the timer is stopped, yet port 1 is still written to the settings.
void MonitoringSettingsPanel::SetCommPort() {
  int port = 1;
  if (option_com1->isChecked())
    port = 1;
  else if (option_com2->isChecked())
    port = 2;
  else if (option_com3->isChecked())
    port = 3;
  else
    Timer1.stop();
  MonitorSettings s = cycle_.settings();
  s.port = port;
  cycle_.setSettings(s);
}

// The alarm is disarmed and its dismissal cleared before the modal alarm menu opens.
void MonitoringSettingsPanel::AlarmMnuCmnd_Click() {
  alarmSettings_.disarm();
  alarmSettings_.alarm().clearDismissal();
  alarmSettings_.showModal();
}

bool MonitoringSettingsPanel::PortUsed() const { return cycle_.sensor().portUsed(); }

void MonitoringSettingsPanel::stopMonitoring() { cycle_.stop(); }

void MonitoringSettingsPanel::startMonitoring() { cycle_.start(); }

void MonitoringSettingsPanel::setStatus(const QString& status) { cycle_.showStatus(status); }

// The emptiness test is on the untrimmed text: with prefix "Server", the title " Lab " gives
// "Server: Lab", but a title of only spaces gives "Server: " rather than "Server".
QString MonitoringSettingsPanel::trimmedTitleAfter(const QString& prefix) const {
  return TitleTxt->text().isEmpty() ? prefix : prefix + QStringLiteral(": ") + TitleTxt->text().trimmed();
}

// While unloading_ is false the close is refused and the panel merely hides inside applySettings;
// only unload() lets a real close through.
void MonitoringSettingsPanel::closeEvent(QCloseEvent* event) {
  // Closing by the window's close box only hides the panel; the settings
  // take effect now.
  if (!unloading_) {
    event->ignore();
    applySettings();
    return;
  }
  event->accept();
}

// Both panels are hidden before the mode starts; unloading_ is passed on so that startMode knows
// whether the program is shutting down.
void MonitoringSettingsPanel::applySettings() {
  hide();
  alarmSettings_.hide();
  const ModeStart started = startMode(cycle_, link_, unloading_);
  switch (started.mode) {
    case ModeStart::Mode::Local:
      host_.setTitleLabel(trimmedTitleAfter(QStringLiteral("Local")));
      break;
    case ModeStart::Mode::Server:
      host_.setTitleLabel(trimmedTitleAfter(QStringLiteral("Server")));
      if (started.listenFailed) reportListenFailure();
      break;
    case ModeStart::Mode::Client:
      host_.setTitleLabel(trimmedTitleAfter(QStringLiteral("Client")));
      break;
    case ModeStart::Mode::ServerWithoutLocal:
      // Unticking the remote box runs settingsEdited, so the cycle also stops counting remote
      // monitoring as on.
      ChkRemMon->setChecked(false);
      host_.setTitleLabel(QString());
      messages_.show(QStringLiteral("Settings"),
                     QStringLiteral("Cannot set As Server as") + QStringLiteral("\r\n") +
                         QStringLiteral("Local Vovovizing Not Enabled"),
                     UserMessages::Icon::Information);
      break;
    case ModeStart::Mode::None:
      // With no mode started, the bare title is shown only when both local and remote are off;
      // otherwise the label keeps its previous text.
      if (!isTicked(Check2) && !isTicked(ChkRemMon)) host_.setTitleLabel(TitleTxt->text().trimmed());
      break;
  }
  // The chart title is updated on every path, whichever mode started.
  host_.setChartTitle(ChartModel::titleFor(TitleTxt->text()));
}

// The flag must be set before applySettings so that startMode sees the shutdown; the cycle is
// stopped before the sensor port is closed, and the remote link is closed last.
void MonitoringSettingsPanel::unload() {
  unloading_ = true;
  applySettings();
  stopMonitoring();
  if (PortUsed()) cycle_.sensor().closePort();
  closeRemote();
}

void MonitoringSettingsPanel::reportListenFailure() {
  messages_.show(QStringLiteral("Remote Vovovizing"),
                 link_.listenFailureText(QCoreApplication::applicationFilePath()),
                 UserMessages::Icon::Information);
}

// Each firing of the refresh timer runs one step of the monitor cycle.
void MonitoringSettingsPanel::Timer1_Timer() { cycle_.tick(); }

void MonitoringSettingsPanel::appendReading() { cycle_.logReading(); }

// The log's refresh is given the program directory, today's date from the clock and the untrimmed
// title; MasterFile below passes the same values without the date.
void MonitoringSettingsPanel::RefreshFile() {
  cycle_.log().RefreshFile(cycle_.programDir(), clock_.now().date(), TitleTxt->text());
}

void MonitoringSettingsPanel::MasterFile() { cycle_.log().MasterFile(cycle_.programDir(), TitleTxt->text()); }

QString MonitoringSettingsPanel::logFileName() const { return cycle_.log().LogFileName; }
