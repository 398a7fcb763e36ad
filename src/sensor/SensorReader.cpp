#include "sensor/SensorReader.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

#include "sensor/TemperatureSource.h"

// Owns the sources; every member except stop() runs on the worker thread.
class SensorWorker : public QObject {
 public:
  SensorWorker(SensorSources sources, std::chrono::milliseconds conversionWait)
      : sources_(std::move(sources)), conversionWait_(conversionWait) {}

  SensorResult read() {
    try {
      TemperatureSource& source = sourceFor(commPort_);
      last_ = &source;
      return source.read([this] { waitForConversion(); });
    } catch (const PortError& e) {
      return SensorResult::failed(e.reason());
    } catch (...) {
      return SensorResult::failed(readfailure::BusError);
    }
  }

  void setCommPort(int port) {
    const auto current = made_.find(commPort_);
    if (current != made_.end() && current->second) {
      try {
        current->second->close();
      } catch (...) {
        // A port that will not close is left to its next use, which reports it as no reading.
      }
    }
    commPort_ = port;
  }

  void closePort() {
    try {
      if (last_ != nullptr) last_->close();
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
  TemperatureSource& sourceFor(int port) {
    // Each port's source lives as long as the worker, so last_ never dangles.
    std::unique_ptr<TemperatureSource>& source = made_[port];
    if (!source) source = sources_(port);
    if (!source) throw PortError("nothing to read on this port", readfailure::NoSuchDevice);
    return *source;
  }

  void waitForConversion() {
    const auto deadline = std::chrono::steady_clock::now() + conversionWait_;
    std::unique_lock lock(mutex_);
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) wake_.wait_until(lock, deadline);
    if (stopping_) throw std::runtime_error("sensor reader stopped");
  }

  SensorSources sources_;
  std::chrono::milliseconds conversionWait_;
  std::map<int, std::unique_ptr<TemperatureSource>> made_;
  TemperatureSource* last_ = nullptr;
  int commPort_ = 1;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

SensorReader::SensorReader(SensorSources sources, std::chrono::milliseconds conversionWait, QObject* parent)
    : QObject(parent), worker_(new SensorWorker(std::move(sources), conversionWait)) {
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
        SensorResult result = worker->read();
        // Posted to this object's thread; dropped if the reader is gone by then.
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { finishReading(result); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return true;
}

void SensorReader::finishReading(const SensorResult& result) {
  busy_ = false;
  emit readingReady(result);
}
