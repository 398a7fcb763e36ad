#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Runs a call that may block for long (a file on a dead 1-Wire bus) on a
// helper thread of its own, and waits for it no longer than a deadline. A
// call past its deadline is left to finish on its own; until it does, later
// calls are refused rather than piled up behind it.
class BlockingCall {
 public:
  BlockingCall();
  ~BlockingCall();
  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;

  // The call's result, or nothing when it missed the deadline or an earlier
  // call is still running. A call that throws gives nothing too.
  std::optional<double> run(std::function<double()> call, std::chrono::milliseconds deadline);

 private:
  struct Shared;
  static void serve(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread helper_;
};
