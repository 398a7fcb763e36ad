#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <thread>

#include "publish/Publisher.h"

// Publishers let go of while the program runs. Each says its goodbye to the
// broker on a thread of its own, which may take seconds against a stalled
// one, so the caller's event loop never waits on it. Finished goodbyes are
// reaped at the next hand-over; the rest are waited for on destruction.
class RetiredPublishers {
 public:
  RetiredPublishers() = default;
  RetiredPublishers(const RetiredPublishers&) = delete;
  RetiredPublishers& operator=(const RetiredPublishers&) = delete;
  ~RetiredPublishers();

  void retire(std::unique_ptr<Publisher> publisher);
  // Goodbyes started and not yet reaped.
  int pending() const { return int(goodbyes_.size()); }

 private:
  struct Goodbye {
    std::thread thread;
    std::shared_ptr<std::atomic_bool> done;
  };
  void reapFinished();

  std::list<Goodbye> goodbyes_;
};
