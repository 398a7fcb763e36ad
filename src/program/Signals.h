#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (the signals a service is stopped and reloaded
// with) as Qt signals on the event loop: the handler only
// writes a byte, so a signal never interrupts a log line or a reading.
class UnixSignals : public QObject {
  Q_OBJECT
 public:
  explicit UnixSignals(QObject* parent = nullptr);
  ~UnixSignals() override;

  // Takes the signals from the first moment of the program, before the event
  // loop exists: one that arrives meanwhile waits for it instead of ending the
  // program. Signals blocked by the program that started this one are let in.
  static void catchEarly();
  // Holds the three signals back (across an exec too), or lets them in again
  // with whatever they do by default.
  static void holdBack();
  static void letIn();

 signals:
  void terminate();  // SIGTERM or SIGINT
  void reload();     // SIGHUP

 private:
  void onReadable();
  QSocketNotifier* notifier_ = nullptr;
};
