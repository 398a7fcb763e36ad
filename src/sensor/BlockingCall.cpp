/*
 * Runs one function at a time on a single helper thread and waits for it only up to a deadline.
 * run() hands the call over through Shared, and serve() runs it with the mutex released, then
 * stores the result and clears busy. Shared is held through a shared_ptr so that a detached helper
 * keeps it alive after the BlockingCall is gone.
 */
#include "sensor/BlockingCall.h"

#include <condition_variable>
#include <mutex>

struct BlockingCall::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<double()> call;  // waiting to run
  bool busy = false;             // handed over and not yet finished
  bool quit = false;
  std::optional<double> result;
};

BlockingCall::BlockingCall() : shared_(std::make_shared<Shared>()) {}

// Only a helper that was started needs stopping; quit is set under the lock so that serve() sees
// it on waking.
BlockingCall::~BlockingCall() {
  if (!helper_.joinable()) return;
  bool stuck = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
    stuck = shared_->busy;
    shared_->changed.notify_all();
  }
  // A helper stuck in the kernel cannot be interrupted; it ends with its call
  // and only touches the state it shares.
  if (stuck)
    helper_.detach();
  else
    helper_.join();
}

void BlockingCall::serve(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->quit || shared->call; });
    // serve returns only when quit is set and no call is waiting, so a call handed over before
    // quit still runs.
    if (!shared->call) return;
    auto call = std::move(shared->call);
    shared->call = nullptr;
    // Released during the call so that run's wait_until can time out and the destructor can take
    // the lock.
    lock.unlock();
    std::optional<double> result;
    // A throwing call leaves result empty, and run() then returns nothing.
    try {
      result = call();
    } catch (...) {
    }
    lock.lock();
    shared->result = result;
    shared->busy = false;
    shared->changed.notify_all();
  }
}

std::optional<double> BlockingCall::run(std::function<double()> call, std::chrono::milliseconds deadline) {
  // The deadline counts from entry, so starting the helper uses part of it.
  const auto until = std::chrono::steady_clock::now() + deadline;
  // The helper is started on the first run and holds its own copy of the shared_ptr.
  if (!helper_.joinable()) helper_ = std::thread([shared = shared_] { serve(shared); });
  std::unique_lock lock(shared_->mutex);
  // A call that overran its deadline is still busy, and a new call is refused at once rather than
  // queued behind it.
  if (shared_->busy) return std::nullopt;
  shared_->call = std::move(call);
  shared_->busy = true;
  // Cleared so that an earlier late result is never returned for this call.
  shared_->result.reset();
  shared_->changed.notify_all();
  // On timeout busy stays true; the late result is stored when it finishes and cleared by the next
  // run.
  if (!shared_->changed.wait_until(lock, until, [&] { return !shared_->busy; })) return std::nullopt;
  return shared_->result;
}
