#pragma once

#include <QObject>
#include <chrono>
#include <memory>

#include "sensor/ReadingThread.h"
#include "sensor/TemperatureSource.h"

// Takes one sensor's readings on the program's reading thread, which owns
// the sources (serial ports, I²C buses, sysfs files), so the user interface
// never waits for a bus, a file or the DS1621's one-second conversion. One
// reading at a time; port changes and closing are queued behind it. Each
// step of a reading is bounded by its source's deadline: a source stuck past
// it gives a "time-out" and is refused until its read returns.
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
  // Closes every source made so far; the next reading reads what `sources` makes.
  void setSources(SensorSources sources);
  bool isBusy() const { return busy_; }
  // Starts one reading; false, doing nothing, while one is in flight.
  bool requestReading();
  bool portUsed() const { return portUsed_; }

 signals:
  void readingReady(const SensorResult& result);

 private:
  struct State;
  void finishReading(const SensorResult& result);

  ReadingThread::User thread_;
  std::shared_ptr<State> state_;
  int commPort_ = 1;
  bool busy_ = false;
  bool portUsed_ = false;
};
