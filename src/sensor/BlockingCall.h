#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Runs a call that may block for long (a file on a dead 1-Wire bus) on a
// helper thread of its own, and waits for it no longer than a deadline. A
// call past its deadline is left to finish on its own; until it does, later
// calls are refused rather than piled up behind it.
template <typename Result>
class BlockingCall {
 public:
  BlockingCall() : shared_(std::make_shared<Shared>()) {}
  ~BlockingCall() {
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
  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;

  // The call's result, or nothing when it missed the deadline or an earlier
  // call is still running. A call that throws gives nothing too.
  std::optional<Result> run(std::function<Result()> call, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    if (!helper_.joinable()) helper_ = std::thread([shared = shared_] { serve(shared); });
    std::unique_lock lock(shared_->mutex);
    if (shared_->busy) return std::nullopt;
    shared_->call = std::move(call);
    shared_->busy = true;
    shared_->result.reset();
    shared_->changed.notify_all();
    if (!shared_->changed.wait_until(lock, until, [&] { return !shared_->busy; })) return std::nullopt;
    return shared_->result;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<Result()> call;  // waiting to run
    bool busy = false;             // handed over and not yet finished
    bool quit = false;
    std::optional<Result> result;
  };

  static void serve(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
      shared->changed.wait(lock, [&] { return shared->quit || shared->call; });
      if (!shared->call) return;
      auto call = std::move(shared->call);
      shared->call = nullptr;
      lock.unlock();
      std::optional<Result> result;
      try {
        result = call();
      } catch (...) {
      }
      lock.lock();
      shared->result = std::move(result);
      shared->busy = false;
      shared->changed.notify_all();
    }
  }

  std::shared_ptr<Shared> shared_;
  std::thread helper_;
};
