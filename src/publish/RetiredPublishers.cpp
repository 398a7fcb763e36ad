/*
 * Lets go of publishers without blocking: each one is destroyed on a thread of its own, which sets
 * a shared flag when it is done. `retire` first joins the threads already done, and the destructor
 * joins the rest, waiting as long as they take.
 */
#include "publish/RetiredPublishers.h"

RetiredPublishers::~RetiredPublishers() {
  // Blocks until every remaining goodbye ends, however long a stalled broker holds one.
  for (Goodbye& goodbye : goodbyes_) goodbye.thread.join();
}

void RetiredPublishers::retire(std::unique_ptr<Publisher> publisher) {
  // Reaping happens even for a null publisher, so a hand-over with nothing to retire still frees
  // finished threads.
  reapFinished();
  if (!publisher) return;
  auto done = std::make_shared<std::atomic_bool>(false);
  // The lambda owns the publisher, so its destructor, and with it the goodbye, runs on the new
  // thread. The flag is shared so the caller can test it without joining.
  goodbyes_.push_back({std::thread([old = std::move(publisher), done]() mutable {
                         old.reset();
                         done->store(true);
                       }),
                       done});
}

void RetiredPublishers::reapFinished() {
  for (auto it = goodbyes_.begin(); it != goodbyes_.end();) {
    if (it->done->load()) {
      // The flag is set just before the thread returns, so this join waits at most briefly.
      // Erasing from the list keeps the other iterators valid.
      it->thread.join();
      it = goodbyes_.erase(it);
    } else {
      ++it;
    }
  }
}
