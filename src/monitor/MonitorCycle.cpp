#include "monitor/MonitorCycle.h"

#include <QDir>
#include <utility>

#include "logging/LogRecorder.h"
#include "monitor/AlarmRules.h"
#include "publish/Publisher.h"
#include "remote/RemoteServer.h"
#include "sensor/SensorReader.h"
#include "shared/Clock.h"
#include "shared/ProgramState.h"

MonitorCycle::MonitorCycle(ProgramState& state, const Clock& clock, AlarmRules& alarm, SensorSources ports,
                           QString programDir, std::chrono::milliseconds conversionWait, QObject* parent)
    : QObject(parent),
      state_(state),
      clock_(clock),
      alarm_(alarm),
      programDir_(std::move(programDir)),
      sensor_(std::make_unique<SensorReader>(std::move(ports), conversionWait)),
      log_(std::make_unique<LogRecorder>()) {
  timer_.setObjectName(QStringLiteral("Timer1"));
  timer_.setInterval(settings_.refreshMs);
  connect(&timer_, &QTimer::timeout, this, &MonitorCycle::tick);
  connect(sensor_.get(), &SensorReader::readingReady, this, &MonitorCycle::onReading);
}

MonitorCycle::~MonitorCycle() = default;

void MonitorCycle::setSettings(const MonitorSettings& settings) {
  settings_ = settings;
  timer_.setInterval(settings_.refreshMs);
  if (sensor_->commPort() != settings_.port) sensor_->setCommPort(settings_.port);
  alarm_.setTitle(settings_.title);
}

void MonitorCycle::setPublisher(Publisher* publisher, QStringList portModels) {
  publisher_ = publisher;
  portModels_ = std::move(portModels);
}

void MonitorCycle::start() {
  ++run_;
  failing_ = false;
  tickMissed_ = false;
  timer_.start();
}

void MonitorCycle::stop() { timer_.stop(); }

void MonitorCycle::showStatus(const QString& status) {
  status_ = status;
  emit statusChanged(status);
}

void MonitorCycle::tick() {
  // A tick while the last reading is still on the bus starts nothing now; that
  // reading's end starts the next one, so a slow bus never halves the rate.
  if (sensor_->isBusy()) {
    tickMissed_ = true;
    return;
  }
  tickMissed_ = false;
  if (sensor_->requestReading()) readingRun_ = run_;
}

void MonitorCycle::onReading(const SensorResult& result) {
  handleReading(result);
  // One missed tick or many, at most one reading follows, and only while monitoring goes on.
  if (tickMissed_ && timer_.isActive()) tick();
  tickMissed_ = false;
}

void MonitorCycle::handleReading(const SensorResult& result) {
  // Monitoring was stopped meanwhile, perhaps restarted with other settings.
  if (!timer_.isActive() || readingRun_ != run_) return;
  if (!result.ok()) {
    showStatus(failureStatus_);
    if (!readOn_) timer_.stop();
    if (!std::exchange(failing_, true)) emit readsFailing(result.why);
    afterReading(From::FailedRead);
    return;
  }
  showStatus(QStringLiteral("reading"));
  if (std::exchange(failing_, false)) emit readsAgain();
  // With a decimals choice that is none of 1 to 4 the converter keeps the
  // value it shows, and shows it again.
  if (settings_.places)
    shown_ = Reading::fromCelsius(*result.celsius, settings_.fahrenheitInput, settings_.places);
  if (shown_) emit readingShown(*shown_);
  afterReading(From::Sensor);
}

void MonitorCycle::takeServerReading(const remote::Reading& message) {
  // The converter takes the server's unit and, when the message says them, its decimal places.
  settings_.fahrenheitInput = message.fahrenheit;
  if (message.places) settings_.places = message.places;
  Reading reading =
      Reading::fromServer(message.value, message.fahrenheit, message.places, settings_.places.value_or(2));
  // Shown as the server wrote it; the other unit as this program rounds it.
  reading.inputText = remote::localText(message);
  shown_ = reading;
  emit readingShown(reading);
  afterReading(From::Server);
}

void MonitorCycle::afterReading(From from) {
  const QDateTime now = clock_.now();
  alarm_.autoSwitchOff();
  alarm_.evaluate(shown_);
  if (from != From::Server) sendToClients(from);
  logReading(now);
  log_->followDayChange(settings_.logEnabled, settings_.dailyLogFiles, programDir_, now.date(),
                        settings_.title, settings_.titledDailyFiles);
  emit chartPointDue(shown_);
  if (state_.TaskBarMode == 1) emit taskBarCaptionChanged(taskBarCaption());
  publish(from, now);
}

void MonitorCycle::sendToClients(From from) {
  if (!server_ || !settings_.serving() || !state_.ClientConnected) return;
  // After a failed read the previous value goes out without its decimals letter.
  const std::optional<int> places = from == From::Sensor ? settings_.places : std::nullopt;
  server_->SendInfo(remote::build(settings_.fahrenheitInput, places, displayed().inputText));
}

Reading MonitorCycle::displayed() const {
  return shown_ ? *shown_ : converterShows_ ? converterShows_() : Reading{};
}

LogInputs logInputsFor(const Reading& shown, bool fahrenheitInput, const AlarmSettings& alarm,
                       const AlarmState& alarmState) {
  LogInputs in;
  in.fromText = shown.inputText;
  in.toText = shown.outputText;
  if (shown.good) in.thresholdUnitValue = shown.shown(alarm.celsius);
  in.fahrenheitInput = fahrenheitInput;
  in.alertEnabled = alarm.armed;
  in.limits = alarm.limits;
  in.minText = alarm.minimumText;
  in.maxText = alarm.maximumText;
  in.thresholdsInCelsius = alarm.celsius;
  in.alertActive = alarmState.alertActive ? 1 : 0;
  in.alertDismissed = alarmState.dismissed;
  return in;
}

QString taskBarCaption(const QString& value, bool fahrenheit, const QString& title) {
  QString caption = value + QChar(0x00B0) + (fahrenheit ? u'F' : u'C');
  if (!title.isEmpty()) caption += u' ' + title;
  return caption;
}

QString MonitorCycle::taskBarCaption() const {
  return ::taskBarCaption(displayed().inputText, settings_.fahrenheitInput, settings_.title);
}

void MonitorCycle::chooseLogFile() {
  logFailing_ = false;  // a new choice of file starts afresh
  log_->chooseFileOnClose(settings_.logEnabled, !settings_.dailyLogFiles, programDir_, clock_.now().date(),
                          settings_.title, settings_.titledDailyFiles);
}

bool MonitorCycle::logReading() { return logReading(clock_.now()); }

bool MonitorCycle::logReading(const QDateTime& now) {
  const LogInputs in =
      logInputsFor(displayed(), settings_.fahrenheitInput, alarm_.settings(), alarm_.state());
  const bool written = log_->appendReading(settings_.logEnabled, in, now);
  if (!settings_.logEnabled) return written;
  // Once when lines start to be lost and once when they go in again; monitoring goes on either way.
  if (!written && !logFailing_) {
    logFailing_ = true;
    emit notice(QStringLiteral("Log"),
                QStringLiteral("Readings cannot be written to the log file") + QStringLiteral("\r\n") +
                    QDir::toNativeSeparators(log_->LogFileName) + QStringLiteral("\r\n") +
                    QStringLiteral("Monitoring goes on; you will be told when logging works again."));
  } else if (written && logFailing_) {
    logFailing_ = false;
    emit notice(QStringLiteral("Log"), QStringLiteral("Readings are written to the log file again:") +
                                           QStringLiteral("\r\n") +
                                           QDir::toNativeSeparators(log_->LogFileName));
  }
  return written;
}

void MonitorCycle::publish(From from, const QDateTime& now) {
  if (!publisher_) return;
  PublishedReading r;
  r.fahrenheitShown = settings_.fahrenheitInput;
  // A failed read is no temperature: it goes out as nothing with its status.
  if (from != From::FailedRead && shown_) {
    r.celsius = shown_->shownCelsius();
    r.fahrenheit = shown_->shownFahrenheit();
    r.readCelsius = shown_->celsius;
  }
  r.time = now;
  r.status = status_;
  r.alarm = alarm_.state().alertActive;
  r.label = settings_.title.trimmed();
  if (settings_.port >= 1 && settings_.port <= portModels_.size()) r.model = portModels_[settings_.port - 1];
  publisher_->publish(r);
}
