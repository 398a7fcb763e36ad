#pragma once
// SensorMonitor: one sensor's monitoring: its readings and cycle, its alarm, its remote ends.

#include <QObject>
#include <QString>
#include <chrono>

#include "monitor/AlarmRules.h"
#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"

class Clock;
struct ProgramState;

// Everything that watches one thermometer: the cycle that reads it, the
// alarm's rules and state, the e-mails they send, and the remote server and
// client. The desktop makes one; the service one per sensor. Faces edit its
// settings and follow its signals; nothing else holds its state.
class SensorMonitor : public QObject {
  Q_OBJECT
 public:
  struct Setup {
    SensorSources sources;
    QString programDir;  // log files
    std::chrono::milliseconds conversionWait{1000};
    RemoteFactory remote{};
  };

  SensorMonitor(ProgramState& state, const Clock& clock, Setup setup, QObject* parent = nullptr);
  ~SensorMonitor() override;

  AlarmRules& alarm() { return alarm_; }
  const AlarmRules& alarm() const { return alarm_; }
  MonitorCycle& cycle() { return cycle_; }
  const MonitorCycle& cycle() const { return cycle_; }
  RemoteLink& link() { return link_; }

 signals:
  // Something to tell the user that does not hold monitoring up: from the
  // cycle (the log file) and the remote ends.
  void notice(const QString& title, const QString& text);

 private:
  AlarmRules alarm_;
  MonitorCycle cycle_;
  RemoteLink link_;
};
