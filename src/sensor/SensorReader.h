#pragma once

#include <QObject>
#include <QThread>
#include <chrono>

#include "sensor/TemperatureSource.h"

class SensorWorker;

// Takes readings on a worker thread that owns the sources (serial ports, I²C
// buses, sysfs files), so the user interface never waits for a bus, a file
// or the DS1621's one-second conversion. One
// reading at a time; port changes and closing are queued behind it.
class SensorReader : public QObject {
  Q_OBJECT
 public:
  explicit SensorReader(SensorSources sources,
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
  void readingReady(const SensorResult& result);

 private:
  void finishReading(const SensorResult& result);

  QThread thread_;
  SensorWorker* worker_;  // lives on thread_, deleted there when it finishes
  int commPort_ = 1;
  bool busy_ = false;
  bool portUsed_ = false;
};
