/*
 * The settings panel for vovovizing. It builds the controls, loads them from the settings file
 * and, when hidden, applies one of three modes: local sensor monitoring, serving readings to a
 * client, or showing a server's readings as a client. Timer1 asks the SensorReader for readings.
 * WinsockTimer polls the client socket's state every 200 ms. Every reading from the sensor, from
 * the server, or a failed read goes through afterReading, which checks the alarm, sends to a
 * client, logs, charts and publishes. The monitoringRun_ and readingRun_ counters discard readings
 * requested before monitoring was last restarted. ProgramState, Form4 and the host are shared with
 * other panels; load must run before settings are applied, and unload ends the run.
 */
#include "vovoviz/Form3.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QSysInfo>
#include <QVBoxLayout>

#include "alarm/AlarmForm.h"
#include "alarm/Form4.h"
#include "chart/ChartModel.h"
#include "converter/EntryValidation.h"
#include "logging/LogRecorder.h"
#include "sensor/Ds1621.h"
#include "sensor/SensorReader.h"
#include "shared/Clock.h"
#include "shared/Formatting.h"
#include "shared/PlainText.h"
#include "shared/ProgramState.h"
#include "shared/ResourceImages.h"
#include "shared/UserMessages.h"
#include "vovoviz/Ini.h"
#include "vovoviz/MonitorHost.h"
#include "vovoviz/RemoteClient.h"
#include "vovoviz/RemoteMessage.h"
#include "vovoviz/RemoteServer.h"
#include "vovoviz/UnavailableRemote.h"

namespace {

// Gives the widget an object name. When a tip is given, it is set as both the tool tip and the
// accessible description. The widget is returned, so creating and naming it fit in one expression.
template <typename T>
T* named(T* widget, const char* name, const QString& toolTip = QString()) {
  widget->setObjectName(QString::fromLatin1(name));
  if (!toolTip.isEmpty()) {
    widget->setToolTip(toolTip);
    widget->setAccessibleDescription(toolTip);
  }
  return widget;
}

// Takes the factory's client when the factory has one and it yields non-null. Otherwise it uses an
// UnavailableRemoteClient, so tcpClient_ is never null and the connects in the constructor always
// have a sender.
std::unique_ptr<RemoteClient> makeClient(const RemoteFactory& remote) {
  std::unique_ptr<RemoteClient> client = remote.client ? remote.client() : nullptr;
  return client ? std::move(client) : std::make_unique<UnavailableRemoteClient>();
}

}  // namespace

// The references are kept for the panel's whole life. The port sources and the conversion wait go
// into a new SensorReader owned by the panel, and the log recorder is owned here too.
Form3::Form3(ProgramState& state, UserMessages& messages, MonitorHost& host, Clock& clock, Form4& form4,
             SensorSources ports, QString programDir, std::chrono::milliseconds conversionWait,
             const RemoteFactory& remote, QWidget* parent)
    : QWidget(parent, Qt::Window),
      state_(state),
      messages_(messages),
      host_(host),
      clock_(clock),
      form4_(form4),
      programDir_(std::move(programDir)),
      MSComm1_(std::make_unique<SensorReader>(std::move(ports), conversionWait)),
      log_(std::make_unique<LogRecorder>()),
      tcpClient_(makeClient(remote)),
      localAddress_(remote.localAddress) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Ostrela Vovovizing"));
  buildControls();
  // Must follow buildControls: only labels that exist at this point are switched to plain text.
  showLabelsAsPlainText(this);

  Timer1.setObjectName(QStringLiteral("Timer1"));
  WinsockTimer.setObjectName(QStringLiteral("WinsockTimer"));
  // The client status poll; it is started only in the client modes. Timer1 gets its interval from
  // SetRefreshRate.
  WinsockTimer.setInterval(200);
  connect(&Timer1, &QTimer::timeout, this, &Form3::Timer1_Timer);
  connect(&WinsockTimer, &QTimer::timeout, this, &Form3::WinsockTimer_Timer);

  // Both lambdas read the controls each time they are called, not once here. A server is therefore
  // told to serve, and clients are admitted, only while local and remote vovovizing are ticked and
  // Server is chosen. admit also records in ProgramState that a client is connected.
  auto serving = [this] { return isTicked(Check2) && isTicked(ChkRemMon) && OpServer->isChecked(); };
  auto admit = [this, serving] {
    if (!serving()) return false;
    state_.ClientConnected = true;
    return true;
  };
  // A factory without a server, or one that yields null, leaves an UnavailableRemoteServer in its
  // place, so Winsock_ is never null.
  if (remote.server) Winsock_ = remote.server(admit, serving);
  if (!Winsock_) Winsock_ = std::make_unique<UnavailableRemoteServer>();
  connect(tcpClient_.get(), &RemoteClient::dataArrival, this, &Form3::tcpClient_DataArrival);
  connect(tcpClient_.get(), &RemoteClient::failed, this,
          [this](int, const QString& word, const QString& errorText) { onClientFailed(word, errorText); });
  connect(MSComm1_.get(), &SensorReader::readingReady, this, &Form3::onReading);

  // Clicking a rate or port button applies the change at once, without waiting for the panel to
  // close.
  for (QRadioButton* b : {option_1_sec, option_5_sec, option_30_sec})
    connect(b, &QRadioButton::clicked, this, &Form3::SetRefreshRate);
  for (QRadioButton* b : {option_com1, option_com2, option_com3})
    connect(b, &QRadioButton::clicked, this, &Form3::SetCommPort);
  connect(AlarmMnuCmnd, &QPushButton::clicked, this, &Form3::AlarmMnuCmnd_Click);
}

Form3::~Form3() = default;

void Form3::buildControls() {
  // The controls are laid out in groups: title; local sensor (port, refresh rate); remote role and
  // server address; logging; alert.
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

  // controlsInOrder returns this list as it stands, and load hands it to ini::LoadSettings, so
  // this order is the order that call sees.
  controls_ = {Label1,          TitleTxt,     Frame1,    Check2,       Frame3,       option_com1,
               option_com2,     option_com3,  Frame4,    option_1_sec, option_5_sec, option_30_sec,
               check_farenheit, Frame2,       ChkRemMon, OpServer,     OpClient,     TxtPCName,
               Label2,          Label3,       Frame5,    Check3,       OpNewFile,    OpMFile,
               Frame6,          AlarmMnuCmnd, AlarmLbl};
}

QList<QWidget*> Form3::controlsInOrder() const { return controls_; }

// The port and rate are applied from the buttons the settings file ticked. Both timers then end
// stopped, and the status blank, until applySettings starts a mode.
void Form3::load(const QString& startDir) {
  setWindowIcon(resourceIcon(QStringLiteral(":/icons/VOVOVIZINGSETTINGS")));
  state_.StartDir = startDir;
  ini::LoadSettings(startDir, controlsInOrder());
  SetCommPort();
  SetRefreshRate();
  Timer1.stop();
  WinsockTimer.stop();
  host_.setStatus(QString());
  Label2->setText(QStringLiteral("Name of this PC: ") + QSysInfo::machineHostName());
  // Without a localAddress function, the loopback address is shown.
  Label3->setText(QStringLiteral("IP Address of this PC: ") +
                  (localAddress_ ? localAddress_() : QStringLiteral("127.0.0.1")));
  TxtPCName->clear();
  TitleTxt->clear();
  OpMFile->setChecked(true);
}

// Pairs devices with Com1, Com2 and Com3 by position. Devices past the third are ignored, and with
// fewer devices the remaining buttons keep their tip from buildControls.
void Form3::describePorts(const QStringList& devices) {
  const QList<QRadioButton*> choices{option_com1, option_com2, option_com3};
  for (qsizetype i = 0; i < choices.size() && i < devices.size(); ++i) {
    const QString tip =
        QStringLiteral("Choose Com Port the Ostrela sensor is connected to\n(reads %1)").arg(devices[i]);
    choices[i]->setToolTip(tip);
    choices[i]->setAccessibleDescription(tip);
  }
}

// With no rate button ticked, the 1-second interval of 1100 ms is used.
void Form3::SetRefreshRate() {
  if (option_1_sec->isChecked())
    Timer1.setInterval(1100);
  else if (option_5_sec->isChecked())
    Timer1.setInterval(5000);
  else if (option_30_sec->isChecked())
    Timer1.setInterval(30000);
  else
    Timer1.setInterval(1100);
}

// With no port button ticked, monitoring stops and port 1 is still handed to the reader.
void Form3::SetCommPort() {
  int port = 1;
  if (option_com1->isChecked())
    port = 1;
  else if (option_com2->isChecked())
    port = 2;
  else if (option_com3->isChecked())
    port = 3;
  else
    Timer1.stop();
  MSComm1_->setCommPort(port);
}

// The menu opens each time with Form4's Check1 unticked and the dismissed flag cleared. showModal
// is last, so the menu shows that state.
void Form3::AlarmMnuCmnd_Click() {
  form4_.Check1->setChecked(false);
  state_.AlertDismissed = false;
  form4_.showModal();
}

bool Form3::PortUsed() const { return MSComm1_->portUsed(); }

void Form3::stopMonitoring() { Timer1.stop(); }

// Each start increases monitoringRun_. A reading requested in run 3 that arrives after a restart
// has made the run 4 is dropped by handleReading.
void Form3::startMonitoring() {
  ++monitoringRun_;
  tickMissed_ = false;
  Timer1.start();
}

// An empty title gives the prefix alone, so "Client". A title " Lab " gives "Client: Lab".
QString Form3::trimmedTitleAfter(const QString& prefix) const {
  return TitleTxt->text().isEmpty() ? prefix : prefix + QStringLiteral(": ") + TitleTxt->text().trimmed();
}

void Form3::closeEvent(QCloseEvent* event) {
  // Closing by the window's close box only hides the panel; the settings
  // take effect now.
  if (!unloading_) {
    event->ignore();
    applySettings();
    return;
  }
  // The window really closes only after unload has set unloading_.
  event->accept();
}

// Both panels are hidden, and the poll and status cleared, first. Every mode thus starts from a
// blank status, and only the client modes restart the poll.
void Form3::applySettings() {
  hide();
  form4_.hide();
  WinsockTimer.stop();
  host_.setStatus(QString());

  // L: local vovovizing, R: remote vovovizing, S: server chosen, C: client chosen.
  const bool L = isTicked(Check2);
  const bool R = isTicked(ChkRemMon);
  const bool S = OpServer->isChecked();
  const bool C = OpClient->isChecked();

  // In client mode the server's readings replace the sensor's: local monitoring stops, the poll
  // shows the connection state, and startClient closes the server's own connections.
  auto clientStart = [this] {
    WinsockTimer.start();
    stopMonitoring();
    startClient();
    host_.setTitleLabel(trimmedTitleAfter(QStringLiteral("Client")));
  };

  // L without R monitors locally and closes both remote ends. L with R and S listens and monitors.
  // R with C starts the client, whether or not L is ticked. L with R but neither role does nothing
  // here.
  if (L && !R) {
    host_.setStatus(QStringLiteral("waiting"));
    startMonitoring();
    Winsock_->closeElements();
    tcpClient_->close();
    host_.setTitleLabel(trimmedTitleAfter(QStringLiteral("Local")));
  } else if (L && R && S) {
    // At program end the settings are applied once more; nothing is served then.
    const bool listening = unloading_ || Winsock_->listen(remotePort_);
    tcpClient_->close();
    host_.setStatus(QStringLiteral("waiting"));
    startMonitoring();
    host_.setTitleLabel(trimmedTitleAfter(QStringLiteral("Server")));
    // Reported after monitoring has started, so local readings go on even when no client can
    // connect.
    if (!listening) reportListenFailure();
  } else if (L && R && C) {
    clientStart();
  }

  // These cases all need L unticked, so they never repeat a branch above. Server without local
  // monitoring is refused, and remote is unticked again.
  if (R && C && !L) {
    clientStart();
  } else if (R && S && !L) {
    tcpClient_->close();
    ChkRemMon->setChecked(false);
    Winsock_->closeElements();
    host_.setTitleLabel(QString());
    messages_.show(QStringLiteral("Settings"),
                   QStringLiteral("Cannot set As Server as") + QStringLiteral("\r\n") +
                       QStringLiteral("Local Vovovizing Not Enabled"),
                   UserMessages::Icon::Information);
  }

  // With neither local nor remote vovovizing, the host shows the bare trimmed title.
  if (!R && !L) host_.setTitleLabel(TitleTxt->text().trimmed());

  logFailing_ = false;  // a new choice of file starts afresh
  log_->chooseFileOnClose(isTicked(Check3), OpMFile->isChecked(), programDir_, clock_.now().date(),
                          TitleTxt->text());
  // The chart title follows the title text in every mode.
  host_.setChartTitle(ChartModel::titleFor(TitleTxt->text()));
}

// unloading_ is set before applySettings, so the server branch skips listen and closeEvent will
// accept. Monitoring, the sensor port and both remote ends are then shut down in that order.
void Form3::unload() {
  unloading_ = true;
  applySettings();
  stopMonitoring();
  if (PortUsed()) MSComm1_->closePort();
  closeRemote();
}

void Form3::closeRemote() {
  Winsock_->closeListener();
  Winsock_->closeElements();
  tcpClient_->close();
}

// lastServerReading_ is set to now, so the no-data check measures from this connection attempt,
// not from an earlier session.
void Form3::startClient() {
  Winsock_->closeElements();
  lastServerReading_ = clock_.now();
  tcpClient_->connectToServer(TxtPCName->text(), remotePort_);
}

void Form3::reportListenFailure() {
  messages_.show(
      QStringLiteral("Remote Vovovizing"),
      RemoteServer::listenFailureText(remotePort_, Winsock_->serverError(), Winsock_->errorString(),
                                      QCoreApplication::applicationFilePath()),
      UserMessages::Icon::Information);
}

void Form3::WinsockTimer_Timer() {
  // A server that is still connected but has stopped sending would otherwise
  // leave the last reading up as if current, with no alarm able to fire.
  if (tcpClient_->state() == QAbstractSocket::ConnectedState &&
      lastServerReading_.msecsTo(clock_.now()) >= NoDataAfterMs) {
    host_.setStatus(QStringLiteral("no data"));
    return;
  }
  // Otherwise the socket's own state word is shown, refreshed every 200 ms.
  host_.setStatus(tcpClient_->stateWord());
}

// Stopping the poll keeps this failure word in the status; the next poll would replace it.
void Form3::onClientFailed(const QString& word, const QString& errorText) {
  host_.setStatus(word);
  WinsockTimer.stop();
  // The socket layer's own report of the error, left up while the program goes on.
  messages_.notify(QString(), errorText, UserMessages::Icon::Information);
}

void Form3::tcpClient_DataArrival() {
  // Left unread while remote vovovizing is off; the socket holds only so much.
  if (!(isTicked(ChkRemMon) && OpClient->isChecked())) return;
  const auto reading = tcpClient_->takeReading();
  // When no reading can be taken, lastServerReading_ is not renewed, so "no data" can still
  // appear.
  if (!reading) return;
  lastServerReading_ = clock_.now();
  host_.showRemoteReading(reading->fahrenheit, reading->places, remote::localText(*reading));
  // Server readings go through the same steps as sensor readings, but afterReading does not send
  // them on to a client.
  afterReading(ReadingFrom::Server);
}

// Sends only while serving with a client admitted. Decimal places go along only for a sensor
// reading whose decimals text parses; a failed read is sent without them.
void Form3::sendReading(ReadingFrom from) {
  if (!(isTicked(Check2) && OpServer->isChecked() && state_.ClientConnected && isTicked(ChkRemMon))) return;
  std::optional<int> places;
  if (from == ReadingFrom::Sensor)
    if (const auto p = converter::decimalPlacesFromText(host_.mainDecimalsText())) places = *p;
  Winsock_->SendInfo(remote::build(host_.mainFahrenheitInput(), places, host_.mainFromText()));
}

void Form3::Timer1_Timer() {
  // A tick while the last reading is still on the bus starts nothing now; that
  // reading's end starts the next one, so a slow bus never halves the rate.
  if (MSComm1_->isBusy()) {
    tickMissed_ = true;
    return;
  }
  tickMissed_ = false;
  // readingRun_ is stamped only when a request was actually made, so a refused request cannot let
  // an old reading through.
  if (MSComm1_->requestReading()) readingRun_ = monitoringRun_;
}

void Form3::onReading(double celsius) {
  handleReading(celsius);
  // One missed tick or many, at most one reading follows, and only while monitoring goes on.
  if (tickMissed_ && Timer1.isActive()) Timer1_Timer();
  tickMissed_ = false;
}

void Form3::handleReading(double celsius) {
  // Monitoring was stopped meanwhile, perhaps restarted with other settings.
  if (!Timer1.isActive() || readingRun_ != monitoringRun_) return;
  // The reader's failure value: the status says so and monitoring stops until the settings are
  // applied again. The failed read still goes through the alarm check, logging and chart.
  if (celsius == NoReading) {
    host_.setStatus(QStringLiteral("can't read"));
    Timer1.stop();
    afterReading(ReadingFrom::FailedRead);
    return;
  }
  host_.setStatus(QStringLiteral("reading"));
  double reading = celsius;
  // Converted when the main panel takes °F; for example, 21.5 °C becomes 9/5 × 21.5 + 32 = 70.7.
  if (host_.mainFahrenheitInput()) reading = 9.0 / 5.0 * reading + 32.0;
  // Any other decimals text leaves the entry as it is; it is converted again all the same.
  if (const auto places = converter::decimalPlacesFromText(host_.mainDecimalsText()))
    host_.showReading(fmt::fixed(reading, *places));
  else
    host_.showReading(host_.mainFromText());
  // Runs after the entry shows the new reading, so the alarm, log and chart read it from the main
  // panel.
  afterReading(ReadingFrom::Sensor);
}

// The order is: stop a long-sounding alert, evaluate the alarm, send, log, follow a day change of
// the log file, chart, task-bar caption, publish. The log line is written before followDayChange
// may switch the file.
void Form3::afterReading(ReadingFrom from) {
  AlarmForm* box = form4_.alarmForm();
  // An alert whose play button reads "Stop" is stopped and marked dismissed once AlertTickCount
  // exceeds 5000.
  if (state_.AlertActive == 1 && state_.AlertTickCount > 5000 && box && box->CmndPlayCaption() == u"Stop") {
    state_.AlertDismissed = true;
    box->CmndPlay();
  }
  // The alarm is evaluated on every reading, the failed ones included.
  form4_.CmndVal();
  if (from != ReadingFrom::Server) sendReading(from);
  Log_To_File();
  log_->followDayChange(isTicked(Check3), OpNewFile->isChecked(), programDir_, clock_.now().date(),
                        TitleTxt->text());
  host_.addChartPoint();
  if (state_.TaskBarMode == 1) host_.updateTaskBarCaption();
  host_.publishReading();
}

// Collects the main panel's and the alarm panel's state for the log line. The recorder is called
// even with logging off; its result counts only when Check3 is ticked.
void Form3::Log_To_File() {
  LogInputs in;
  in.fromText = host_.mainFromText();
  in.toText = host_.mainToText();
  in.fahrenheitInput = host_.mainFahrenheitInput();
  in.alertEnabled = form4_.Check1->isChecked();
  in.minText = form4_.Text1->text();
  in.maxText = form4_.Text2->text();
  // Typed unit text leaves no list entry chosen, which the alarm logic reads as °F.
  in.thresholdsInCelsius = Form4::listIndex(form4_.Combo2) == 0;
  in.alertActive = state_.AlertActive;
  in.alertDismissed = state_.AlertDismissed;
  const bool written = log_->Log_To_File(isTicked(Check3), in, clock_.now());
  // With logging off, no notice is given and logFailing_ keeps its value.
  if (!isTicked(Check3)) return;
  // Once when lines start to be lost and once when they go in again; monitoring goes on either way.
  if (!written && !logFailing_) {
    logFailing_ = true;
    messages_.notify(QStringLiteral("Log"),
                     QStringLiteral("Readings cannot be written to the log file") + QStringLiteral("\r\n") +
                         QDir::toNativeSeparators(log_->LogFileName) + QStringLiteral("\r\n") +
                         QStringLiteral("Monitoring goes on; you will be told when logging works again."),
                     UserMessages::Icon::Information);
  } else if (written && logFailing_) {
    logFailing_ = false;
    messages_.notify(QStringLiteral("Log"),
                     QStringLiteral("Readings are written to the log file again:") + QStringLiteral("\r\n") +
                         QDir::toNativeSeparators(log_->LogFileName),
                     UserMessages::Icon::Information);
  }
}

// Hands the program folder, today's date and the title to the recorder's RefreshFile.
void Form3::RefreshFile() { log_->RefreshFile(programDir_, clock_.now().date(), TitleTxt->text()); }

// Hands the program folder and the title to the recorder's MasterFile.
void Form3::MasterFile() { log_->MasterFile(programDir_, TitleTxt->text()); }

// The file name the recorder currently holds.
QString Form3::logFileName() const { return log_->LogFileName; }
