#include "sensor/SensorReader.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

#include "sensor/Ds1621.h"
#include "sensor/Iic.h"
#include "sensor/ReadTemperature.h"

// Owns the bus and the ports; every member except stop() runs on the worker thread.
class SensorWorker : public QObject {
 public:
  SensorWorker(ModemLinesFactory factory, std::chrono::milliseconds conversionWait)
      : factory_(std::move(factory)), conversionWait_(conversionWait) {}

  double read() {
    try {
      int16_t address = 0;
      bool portUsed = false;
      return ReadTemperature(bus_, linesFor(commPort_), address, portUsed, [this] { waitForConversion(); });
    } catch (...) {
      return NoReading;
    }
  }

  void setCommPort(int port) {
    const auto current = lines_.find(commPort_);
    if (current != lines_.end() && current->second) {
      try {
        if (current->second->isOpen()) current->second->close();
      } catch (...) {
        // A port that will not close is left to its next use, which reports it as no reading.
      }
    }
    commPort_ = port;
  }

  void closePort() {
    try {
      if (bus_.BusPort() != nullptr) bus_.IicClose();
    } catch (...) {
      // Closing happens at the end of the run; nothing is left to tell.
    }
  }

  // Thread-safe: abandons a conversion wait in progress and any later one.
  void stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }

 private:
  ModemLines& linesFor(int port) {
    // Each port's lines live as long as the worker, so BusPort never dangles.
    std::unique_ptr<ModemLines>& lines = lines_[port];
    if (!lines) lines = factory_(port);
    if (!lines) throw PortError("no lines for this port");
    return *lines;
  }

  void waitForConversion() {
    const auto deadline = std::chrono::steady_clock::now() + conversionWait_;
    std::unique_lock lock(mutex_);
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) wake_.wait_until(lock, deadline);
    if (stopping_) throw std::runtime_error("sensor reader stopped");
  }

  ModemLinesFactory factory_;
  std::chrono::milliseconds conversionWait_;
  Iic bus_;
  std::map<int, std::unique_ptr<ModemLines>> lines_;
  int commPort_ = 1;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

SensorReader::SensorReader(ModemLinesFactory factory, std::chrono::milliseconds conversionWait,
                           QObject* parent)
    : QObject(parent), worker_(new SensorWorker(std::move(factory), conversionWait)) {
  thread_.setObjectName(QStringLiteral("SensorReader"));
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

SensorReader::~SensorReader() {
  worker_->stop();
  thread_.quit();
  thread_.wait();
}

void SensorReader::setCommPort(int port) {
  commPort_ = port;
  QMetaObject::invokeMethod(
      worker_, [worker = worker_, port] { worker->setCommPort(port); }, Qt::QueuedConnection);
}

void SensorReader::closePort() {
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { worker->closePort(); }, Qt::QueuedConnection);
}

bool SensorReader::requestReading() {
  if (busy_) return false;
  busy_ = true;
  portUsed_ = true;
  QMetaObject::invokeMethod(
      worker_,
      [this, worker = worker_] {
        const double celsius = worker->read();
        // Posted to this object's thread; dropped if the reader is gone by then.
        QMetaObject::invokeMethod(
            this, [this, celsius] { finishReading(celsius); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return true;
}

void SensorReader::finishReading(double celsius) {
  busy_ = false;
  emit readingReady(celsius);
}
