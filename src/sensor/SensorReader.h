#pragma once

#include <QObject>
#include <QThread>
#include <chrono>

#include "sensor/ModemLines.h"

class SensorWorker;

// Takes DS1621 readings on a worker thread that owns the serial ports, so the
// user interface never waits for the bus or the one-second conversion. One
// reading at a time; port changes and closing are queued behind it.
class SensorReader : public QObject {
  Q_OBJECT
 public:
  explicit SensorReader(ModemLinesFactory factory,
                        std::chrono::milliseconds conversionWait = std::chrono::milliseconds(1000),
                        QObject* parent = nullptr);
  ~SensorReader() override;

  // Closes the current port if it is open; the next reading opens `port` (1..3).
  void setCommPort(int port);
  int commPort() const { return commPort_; }
  void closePort();  // IicClose
  bool isBusy() const { return busy_; }
  // Starts one reading; false, doing nothing, while one is in flight.
  bool requestReading();
  bool portUsed() const { return portUsed_; }

 signals:
  void readingReady(double celsius);  // exactly NoReading on any failure

 private:
  void finishReading(double celsius);

  QThread thread_;
  SensorWorker* worker_;  // lives on thread_, deleted there when it finishes
  int commPort_ = 1;
  bool busy_ = false;
  bool portUsed_ = false;
};
