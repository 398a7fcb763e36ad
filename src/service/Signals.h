#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as Qt signals on the event loop: the handler only
// writes a byte, so a signal never interrupts a log line or a reading.
class UnixSignals : public QObject {
  Q_OBJECT
 public:
  explicit UnixSignals(QObject* parent = nullptr);
  ~UnixSignals() override;

 signals:
  void terminate();  // SIGTERM or SIGINT
  void reload();     // SIGHUP

 private:
  void onReadable();
  QSocketNotifier* notifier_ = nullptr;
};
