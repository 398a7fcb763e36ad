#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// The one thread that reads every sensor of the program, one step after
// another. A step that guards itself with a deadline and overruns it is set
// aside: the thread stuck in it is left to finish alone, and a fresh thread
// carries on with the queue. A watchdog that sleeps until the running step's
// deadline notices the overrun; no hand-off between threads happens per step.
class ReadingThread {
 public:
  using Clock = std::chrono::steady_clock;
  using Step = std::function<void()>;
  using TimerId = std::uint64_t;

  // The program's reading thread, started by its first user and stopped,
  // once its queue has run, when the last user lets go of it.
  class User {
   public:
    User();
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;
    ReadingThread& operator*() const { return *thread_; }
    ReadingThread* operator->() const { return thread_.get(); }
    const std::shared_ptr<ReadingThread>& shared() const { return thread_; }

   private:
    std::shared_ptr<ReadingThread> thread_;
  };

  ReadingThread();
  ~ReadingThread();

  // Thread-safe: runs `step` on the reading thread after the steps queued before it.
  void post(Step step);
  // Thread-safe: queues `step` once `delay` has passed.
  TimerId postAfter(std::chrono::milliseconds delay, Step step);
  // Thread-safe: true when the step had not been queued yet and never will be.
  bool cancel(TimerId timer);

  // Called by a running step: the rest of it may take `deadline`; past that
  // `setAside` runs on the watchdog's thread while the step is still stuck,
  // and the queue moves on to a fresh thread.
  void guard(std::chrono::milliseconds deadline, Step setAside);
  // Called by a guarded step that is about to wait on purpose: `more` time.
  void extendGuard(std::chrono::milliseconds more);
  // Called by a running step: what follows needs no guard.
  void unguard();

  // Threads stuck in a step that was set aside, still running.
  int setAsideThreads() const;

 private:
  friend class User;
  struct Core;
  void shutDown();

  std::shared_ptr<Core> core_;
};
