#pragma once
// MonitorCycle: the monitoring cycle, from a reading to every step that follows it.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "logging/LogFields.h"
#include "monitor/AlarmSettings.h"
#include "monitor/MonitorSettings.h"
#include "monitor/Reading.h"
#include "remote/RemoteMessage.h"
#include "sensor/TemperatureSource.h"

class AlarmRules;
struct AlarmState;
class Clock;
class LogRecorder;
class Publisher;
class RemoteServer;
class SensorReader;
struct ProgramState;

// One log line's parts for the reading shown: its texts, its value in the
// thresholds' unit, and the alarm's settings and flags.
LogInputs logInputsFor(const Reading& shown, bool fahrenheitInput, const AlarmSettings& alarm,
                       const AlarmState& alarmState);

// The task-bar title for a reading: the value as shown, the degree sign and
// its unit, then the monitoring title after one space when there is one
// ("72.5°F Kitchen").
QString taskBarCaption(const QString& value, bool fahrenheit, const QString& title);

// The monitoring cycle: each tick reads the sensor (never two readings at
// once), and each reading, or a server's, runs the steps that follow in their
// order: the status, the converter's values, the alarm's automatic switch-off
// and evaluation, the copy for remote clients, the log line and the day's
// file, the chart, the task-bar caption and the publisher.
class MonitorCycle : public QObject {
  Q_OBJECT
 public:
  MonitorCycle(ProgramState& state, const Clock& clock, AlarmRules& alarm, SensorSources ports,
               QString programDir, std::chrono::milliseconds conversionWait = std::chrono::milliseconds(1000),
               QObject* parent = nullptr);
  ~MonitorCycle() override;

  void setSettings(const MonitorSettings& settings);
  const MonitorSettings& settings() const { return settings_; }
  void setRemoteServer(RemoteServer* server) { server_ = server; }
  // MQTT or the journal; each port's kind of thermometer names the device.
  void setPublisher(Publisher* publisher, QStringList portModels = {});

  // After a failed read the desktop stops reading until its settings are
  // taken again; the service reads on at its rate.
  void setReadOnAfterFailure(bool on) { readOn_ = on; }
  // Reads are failing now: since the first failure after a good reading, or after the start.
  bool failing() const { return failing_; }
  // The status word of a failed read ("can't read"; the service says when a sensor is lost).
  void setFailureStatus(const QString& status) { failureStatus_ = status; }

  // Local and server mode: readings at the refresh interval until stopped or a read fails.
  void start();
  void stop();
  bool running() const { return timer_.isActive(); }
  // One tick of the monitoring timer.
  void tick();
  // A reading a server sent (client mode): the steps after a reading, without the copy to clients.
  void takeServerReading(const remote::Reading& reading);

 signals:
  // The first failed read after good ones (or after the start), with why it
  // failed ("missing file"), and the first good one after it.
  void readsFailing(const QString& why);
  void readsAgain();
  // What a face shows of each reading, in this order: the status word, a
  // good reading for the converter (both values as shown, and the
  // thermometer; after a failed read the converter keeps what it shows), the
  // chart's point (the reading shown last, again after a failed read;
  // nothing before the first), and the task-bar caption while the panel is minimised.
  void statusChanged(const QString& status);
  void readingShown(const Reading& reading);
  void chartPointDue(const std::optional<Reading>& reading);
  void taskBarCaptionChanged(const QString& caption);
  // Something to tell the user that does not hold the cycle up.
  void notice(const QString& title, const QString& text);

 public:
  // The log file follows the settings: the master file or a fresh per-day file.
  void chooseLogFile();
  // Writes one log line now; false when it could not be written.
  bool logReading();

  // The reading shown last; nothing before the first good one.
  const std::optional<Reading>& shown() const { return shown_; }
  // The status word last shown.
  const QString& status() const { return status_; }
  void showStatus(const QString& status);

  // What the converter shows while no reading has been: its texts only, no
  // temperature (a failed first read logs and sends them as they stand).
  void setConverterShows(std::function<Reading()> converterShows) {
    converterShows_ = std::move(converterShows);
  }

  // The task-bar title for the reading shown last.
  QString taskBarCaption() const;

  QTimer& timer() { return timer_; }
  SensorReader& sensor() { return *sensor_; }
  LogRecorder& log() { return *log_; }
  const LogRecorder& log() const { return *log_; }
  const QString& programDir() const { return programDir_; }

 private:
  enum class From { Sensor, FailedRead, Server };
  void onReading(const SensorResult& result);
  void handleReading(const SensorResult& result);
  void afterReading(From from);
  void sendToClients(From from);
  // `now`: the reading's time, taken once for all its steps.
  bool logReading(const QDateTime& now);
  void publish(From from, const QDateTime& now);
  // The texts the cycle shows: the last reading's, else the converter's own.
  Reading displayed() const;

  ProgramState& state_;
  const Clock& clock_;
  AlarmRules& alarm_;
  std::function<Reading()> converterShows_;
  QString programDir_;
  MonitorSettings settings_;
  std::unique_ptr<SensorReader> sensor_;
  std::unique_ptr<LogRecorder> log_;
  RemoteServer* server_ = nullptr;
  Publisher* publisher_ = nullptr;
  QStringList portModels_;
  QTimer timer_;
  std::optional<Reading> shown_;
  QString status_;
  // Each start of monitoring is a new run; a reading belongs to the run that asked for it.
  quint64 run_ = 0;
  quint64 readingRun_ = 0;
  bool tickMissed_ = false;  // a tick came while a reading was on the bus
  bool logFailing_ = false;  // the user has been told that log lines are not being written
  bool readOn_ = false;
  bool failing_ = false;
  QString failureStatus_ = QStringLiteral("can't read");
};
