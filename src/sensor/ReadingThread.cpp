#include "sensor/ReadingThread.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {
// Which runner the current thread is; 0 on threads that are none.
thread_local std::uint64_t thisRunner = 0;
}  // namespace

struct ReadingThread::Core {
  std::mutex mutex;
  std::condition_variable work;   // the runner waits here for steps
  std::condition_variable watch;  // the watchdog waits here for a guarded step
  std::condition_variable ended;  // shutDown waits here for the runner's end
  std::deque<Step> queue;
  std::map<std::pair<Clock::time_point, TimerId>, Step> timers;
  std::map<TimerId, Clock::time_point> timerAt;
  TimerId nextTimer = 1;

  std::uint64_t runner = 0;  // the runner that owns the queue
  std::thread runnerThread;
  bool runnerEnded = false;
  bool guarded = false;  // the runner is in a guarded step
  Clock::time_point deadline;
  Step setAside;
  bool watchdogIdle = false;
  Clock::time_point watchingUntil;
  std::thread watchdog;
  bool draining = false;  // the runner ends once the queue is empty
  bool quit = false;      // the watchdog ends
  int stuck = 0;

  // With the mutex held.
  void startRunner(const std::shared_ptr<Core>& self) {
    const std::uint64_t id = ++runner;
    runnerThread = std::thread([self, id] { self->run(id); });
  }

  void run(std::uint64_t id) {
    thisRunner = id;
    std::unique_lock lock(mutex);
    for (;;) {
      if (id != runner) return;  // set aside while stuck, now back: the queue is another's
      const auto now = Clock::now();
      while (!timers.empty() && timers.begin()->first.first <= now) {
        timerAt.erase(timers.begin()->first.second);
        queue.push_back(std::move(timers.begin()->second));
        timers.erase(timers.begin());
      }
      if (queue.empty()) {
        if (draining) {
          runnerEnded = true;
          ended.notify_all();
          return;
        }
        if (timers.empty())
          work.wait(lock);
        else
          work.wait_until(lock, timers.begin()->first.first);
        continue;
      }
      {
        Step step = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        step();
        // Destroyed unlocked: what it held may take the lock on its way out.
      }
      lock.lock();
      if (id != runner) {
        --stuck;
        return;
      }
      guarded = false;
      if (setAside) {
        Step unused = std::move(setAside);
        lock.unlock();
        unused = nullptr;
        lock.lock();
      }
    }
  }

  void watchOver() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (quit) return;
      if (!guarded) {
        watchdogIdle = true;
        watch.wait(lock);
        continue;
      }
      if (Clock::now() < deadline) {
        watchingUntil = deadline;
        watch.wait_until(lock, deadline);
        continue;
      }
      // The step overran its deadline: its thread is left to it, the queue goes on elsewhere.
      Step told = std::move(setAside);
      guarded = false;
      ++stuck;
      runnerThread.detach();
      startRunner(selfRef.lock());
      lock.unlock();
      if (told) told();
      told = nullptr;
      lock.lock();
    }
  }

  std::weak_ptr<Core> selfRef;
};

namespace {
std::mutex& instanceMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<ReadingThread>& instance() {
  static std::shared_ptr<ReadingThread> thread;
  return thread;
}
int& users() {
  static int count = 0;
  return count;
}
}  // namespace

ReadingThread::User::User() {
  std::lock_guard lock(instanceMutex());
  if (!instance()) instance() = std::make_shared<ReadingThread>();
  ++users();
  thread_ = instance();
}

ReadingThread::User::~User() {
  std::shared_ptr<ReadingThread> last;
  {
    std::lock_guard lock(instanceMutex());
    if (--users() == 0) last = std::move(instance());
  }
  if (last) last->shutDown();
}

ReadingThread::ReadingThread() : core_(std::make_shared<Core>()) {
  core_->selfRef = core_;
  std::lock_guard lock(core_->mutex);
  core_->startRunner(core_);
  core_->watchdog = std::thread([core = core_] { core->watchOver(); });
}

ReadingThread::~ReadingThread() = default;

void ReadingThread::shutDown() {
  Core& core = *core_;
  std::unique_lock lock(core.mutex);
  core.draining = true;
  core.work.notify_all();
  const bool onRunner = thisRunner == core.runner;
  if (!onRunner) core.ended.wait(lock, [&] { return core.runnerEnded; });
  core.quit = true;
  core.watch.notify_all();
  std::thread runner = std::move(core.runnerThread);
  std::thread watchdog = std::move(core.watchdog);
  lock.unlock();
  for (std::thread* thread : {&runner, &watchdog}) {
    if (!thread->joinable()) continue;
    if (thread->get_id() == std::this_thread::get_id())
      thread->detach();
    else
      thread->join();
  }
}

void ReadingThread::post(Step step) {
  std::lock_guard lock(core_->mutex);
  core_->queue.push_back(std::move(step));
  core_->work.notify_one();
}

ReadingThread::TimerId ReadingThread::postAfter(std::chrono::milliseconds delay, Step step) {
  std::lock_guard lock(core_->mutex);
  const TimerId id = core_->nextTimer++;
  const auto at = Clock::now() + delay;
  const bool first = core_->timers.empty() || at < core_->timers.begin()->first.first;
  core_->timers.emplace(std::pair(at, id), std::move(step));
  core_->timerAt.emplace(id, at);
  // Only an earlier wake-up than the runner has planned needs telling.
  if (first && thisRunner != core_->runner) core_->work.notify_one();
  return id;
}

bool ReadingThread::cancel(TimerId timer) {
  Step dropped;
  std::lock_guard lock(core_->mutex);
  const auto at = core_->timerAt.find(timer);
  if (at == core_->timerAt.end()) return false;
  const auto entry = core_->timers.find(std::pair(at->second, timer));
  dropped = std::move(entry->second);
  core_->timers.erase(entry);
  core_->timerAt.erase(at);
  return true;
}

void ReadingThread::guard(std::chrono::milliseconds deadline, Step setAside) {
  Core& core = *core_;
  std::lock_guard lock(core.mutex);
  if (thisRunner != core.runner) return;
  core.guarded = true;
  core.deadline = Clock::now() + deadline;
  core.setAside = std::move(setAside);
  // A watchdog already waiting for a deadline wakes at its own and looks again.
  if (core.watchdogIdle || core.deadline < core.watchingUntil) {
    core.watchdogIdle = false;
    core.watch.notify_one();
  }
}

void ReadingThread::extendGuard(std::chrono::milliseconds more) {
  std::lock_guard lock(core_->mutex);
  if (thisRunner == core_->runner && core_->guarded) core_->deadline += more;
}

void ReadingThread::unguard() {
  Step dropped;
  std::lock_guard lock(core_->mutex);
  if (thisRunner != core_->runner) return;
  core_->guarded = false;
  dropped = std::move(core_->setAside);
}

int ReadingThread::setAsideThreads() const {
  std::lock_guard lock(core_->mutex);
  return core_->stuck;
}
