#include "sensor/SensorReader.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Readings on their way to the readers of one thread: however many the
// reading thread has finished meanwhile, they go over in one event.
class Delivery final : public QObject {
 public:
  using Hand = std::function<void()>;

  // Thread-safe.
  void add(Hand hand) {
    bool first = false;
    {
      std::lock_guard lock(mutex_);
      first = waiting_.empty();
      waiting_.push_back(std::move(hand));
    }
    if (first)
      QMetaObject::invokeMethod(
          this, [this] { handOver(); }, Qt::QueuedConnection);
  }

  // The one of the calling thread, made by its first reader.
  static std::shared_ptr<Delivery> forThisThread() {
    thread_local std::weak_ptr<Delivery> current;
    std::shared_ptr<Delivery> delivery = current.lock();
    if (!delivery) {
      delivery = std::shared_ptr<Delivery>(new Delivery, [](Delivery* gone) {
        if (gone->thread() == QThread::currentThread())
          delete gone;
        else
          gone->deleteLater();
      });
      current = delivery;
    }
    return delivery;
  }

 private:
  void handOver() {
    std::vector<Hand> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(waiting_);
    }
    for (Hand& hand : batch) hand();
  }

  std::mutex mutex_;
  std::vector<Hand> waiting_;
};

}  // namespace

// One sensor's side of the reading thread. Its operations (a reading, a port
// change, a close) run there one at a time, in the order asked; a reading
// lasts from its first step to its last, the conversion wait between them
// leaving the thread to other sensors.
struct SensorReader::State : std::enable_shared_from_this<State> {
  using Op = std::function<void()>;

  State(SensorSources sources, std::chrono::milliseconds conversionWait,
        std::shared_ptr<ReadingThread> thread, SensorReader* owner)
      : sources(std::move(sources)),
        conversionWait(conversionWait),
        thread(std::move(thread)),
        delivery(Delivery::forThisThread()),
        owner(owner) {}

  // On the owner's thread: `op` follows whatever this sensor has in flight,
  // and calls done() when it ends.
  void submit(Op op) {
    std::lock_guard lock(mutex);
    if (stopping) return;
    if (active) {
      pending.push_back(std::move(op));
      return;
    }
    active = true;
    thread->post(std::move(op));
  }

  // The operation in flight has ended: the next one, or the clean-up after a stop.
  void done() {
    Op next;
    bool cleanUp = false;
    {
      std::lock_guard lock(mutex);
      if (!stopping && !pending.empty()) {
        next = std::move(pending.front());
        pending.pop_front();
      } else {
        active = false;
        cleanUp = stopping;
      }
    }
    if (next)
      thread->post(std::move(next));
    else if (cleanUp)
      thread->post([self = shared_from_this()] { self->dropSources(); });
  }

  // On the owner's thread, as it goes: nothing more is delivered, a
  // conversion wait is abandoned, and the sources are let go.
  void stop() {
    bool idle = false;
    std::optional<ReadingThread::TimerId> timer;
    {
      std::lock_guard lock(mutex);
      owner = nullptr;
      stopping = true;
      pending.clear();
      idle = !active;
      timer = std::exchange(conversion, std::nullopt);
      wake.notify_all();
    }
    if (idle)
      thread->post([self = shared_from_this()] { self->dropSources(); });
    else if (timer && thread->cancel(*timer))
      thread->post([self = shared_from_this()] { self->abandonConversion(); });
  }

  void read() {
    if (isStopping()) return done();
    std::shared_ptr<TemperatureSource> source;
    try {
      source = sourceFor(commPort);
    } catch (const PortError& e) {
      deliver(SensorResult::failed(e.reason()));
      return done();
    } catch (...) {
      deliver(SensorResult::failed(readfailure::BusError));
      return done();
    }
    last = source;
    if (isStuck(*source)) {
      // Its last read is still stuck in the kernel: refused rather than piled up behind it.
      deliver(SensorResult::failed(readfailure::TimeOut));
      return done();
    }
    const auto first = step(source, [this, &source] { return source->begin([this] { waitBlocking(); }); });
    if (!first) return;  // set aside
    if (*first) {
      deliver(std::move(**first));
      return done();
    }
    {
      std::lock_guard lock(mutex);
      if (!stopping) {
        converting = source;
        conversion =
            thread->postAfter(conversionWait, [self = shared_from_this()] { self->finishConversion(); });
        return;
      }
    }
    closeQuietly(*source);
    done();
  }

  void finishConversion() {
    {
      std::lock_guard lock(mutex);
      conversion.reset();
    }
    const std::shared_ptr<TemperatureSource> source = std::move(converting);
    const auto result = step(source, [&source] { return std::optional(source->finish()); });
    if (!result) return;  // set aside
    deliver(std::move(**result));
    done();
  }

  void abandonConversion() {
    if (const auto source = std::move(converting)) closeQuietly(*source);
    done();
  }

  void setCommPort(int port) {
    const auto current = made.find(commPort);
    if (current != made.end() && current->second && !isStuck(*current->second))
      closeQuietly(*current->second);
    commPort = port;
    done();
  }

  void closePort() {
    if (last && !isStuck(*last)) closeQuietly(*last);
    done();
  }

  // Closes every source made so far; the next reading makes its own from `next`.
  void setSources(SensorSources next) {
    for (auto& [port, source] : made)
      if (source && !isStuck(*source)) closeQuietly(*source);
    dropSources();
    sources = std::move(next);
    done();
  }

  void dropSources() {
    made.clear();
    last.reset();
    converting.reset();
  }

 private:
  // One step of a reading under its source's deadline. Nothing when it was
  // set aside: then this thread is the stuck one, now back, and its source
  // is closed and offered again.
  template <typename Call>
  std::optional<std::optional<SensorResult>> step(const std::shared_ptr<TemperatureSource>& source,
                                                  Call call) {
    auto settled = std::make_shared<std::atomic<bool>>(false);
    thread->guard(source->deadline(), [self = shared_from_this(), source, settled] {
      if (settled->exchange(true)) return;
      {
        std::lock_guard lock(self->mutex);
        self->stuck.insert(source.get());
      }
      self->deliver(SensorResult::failed(readfailure::TimeOut));
      self->done();
    });
    std::optional<SensorResult> result;
    try {
      result = call();
    } catch (const PortError& e) {
      result = SensorResult::failed(e.reason());
    } catch (...) {
      result = SensorResult::failed(readfailure::BusError);
    }
    if (settled->exchange(true)) {
      closeQuietly(*source);
      std::lock_guard lock(mutex);
      stuck.erase(source.get());
      return std::nullopt;
    }
    thread->unguard();
    return result;
  }

  std::shared_ptr<TemperatureSource> sourceFor(int port) {
    std::shared_ptr<TemperatureSource>& source = made[port];
    if (!source) source = sources(port);
    if (!source) throw PortError("nothing to read on this port", readfailure::NoSuchDevice);
    return source;
  }

  // For a source that waits inside its read; a stop abandons the wait.
  void waitBlocking() {
    thread->extendGuard(conversionWait);
    const auto until = std::chrono::steady_clock::now() + conversionWait;
    std::unique_lock lock(mutex);
    while (!stopping && std::chrono::steady_clock::now() < until) wake.wait_until(lock, until);
    if (stopping) throw std::runtime_error("sensor reader stopped");
  }

  // To the owner's thread; dropped should the owner be gone by then.
  void deliver(SensorResult result) {
    delivery->add([self = shared_from_this(), result = std::move(result)] {
      SensorReader* to = nullptr;
      {
        std::lock_guard lock(self->mutex);
        to = self->owner;
      }
      if (to) to->finishReading(result);
    });
  }

  bool isStopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  bool isStuck(const TemperatureSource& source) {
    std::lock_guard lock(mutex);
    return stuck.count(&source) != 0;
  }

  static void closeQuietly(TemperatureSource& source) {
    try {
      source.close();
    } catch (...) {
      // A port that will not close is left to its next use, which reports it as no reading.
    }
  }

  SensorSources sources;  // on the reading thread
  const std::chrono::milliseconds conversionWait;
  const std::shared_ptr<ReadingThread> thread;
  const std::shared_ptr<Delivery> delivery;

  // On the reading thread, one operation at a time.
  std::map<int, std::shared_ptr<TemperatureSource>> made;
  std::shared_ptr<TemperatureSource> last;
  std::shared_ptr<TemperatureSource> converting;  // between a reading's two steps
  int commPort = 1;

  std::mutex mutex;  // guards what follows
  std::condition_variable wake;
  SensorReader* owner;
  std::deque<Op> pending;
  bool active = false;
  bool stopping = false;
  std::set<const TemperatureSource*> stuck;
  std::optional<ReadingThread::TimerId> conversion;
};

SensorReader::SensorReader(SensorSources sources, std::chrono::milliseconds conversionWait, QObject* parent)
    : QObject(parent),
      state_(std::make_shared<State>(std::move(sources), conversionWait, thread_.shared(), this)) {}

SensorReader::~SensorReader() { state_->stop(); }

void SensorReader::setCommPort(int port) {
  commPort_ = port;
  state_->submit([state = state_, port] { state->setCommPort(port); });
}

void SensorReader::setSources(SensorSources sources) {
  state_->submit(
      [state = state_, sources = std::move(sources)]() mutable { state->setSources(std::move(sources)); });
}

void SensorReader::closePort() {
  state_->submit([state = state_] { state->closePort(); });
}

bool SensorReader::requestReading() {
  if (busy_) return false;
  busy_ = true;
  portUsed_ = true;
  state_->submit([state = state_] { state->read(); });
  return true;
}

void SensorReader::finishReading(const SensorResult& result) {
  busy_ = false;
  emit readingReady(result);
}
