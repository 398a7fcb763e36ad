/*
 * Checks RetiredPublishers, which takes publishers that are no longer used and lets their
 * destructors, the goodbyes, run off the event loop. SlowGoodbye blocks in its destructor until a
 * shared future is ready, setting atomic flags when it starts and ends, so each test can see when
 * a goodbye started, whether it still runs, and that destroying the container waits for it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <future>
#include <thread>

#include "publish/RetiredPublishers.h"

namespace {

// A publisher whose goodbye lasts until the test lets it end.
class SlowGoodbye : public Publisher {
 public:
  SlowGoodbye(std::shared_future<void> release, std::atomic_bool& started, std::atomic_bool& ended)
      : release_(std::move(release)), started_(started), ended_(ended) {}
  // The destructor is the goodbye: started is set, then it blocks until the test makes release
  // ready.
  ~SlowGoodbye() override {
    started_ = true;
    release_.wait();
    ended_ = true;
  }
  void publish(const PublishedReading&) override {}

 private:
  std::shared_future<void> release_;
  std::atomic_bool& started_;
  std::atomic_bool& ended_;
};

}  // namespace

TEST(RetiredPublishers, AGoodbyeNeverHoldsTheEventLoop) {
  std::promise<void> release;
  std::atomic_bool started = false, ended = false;
  RetiredPublishers retired;
  retired.retire(std::make_unique<SlowGoodbye>(release.get_future().share(), started, ended));
  bool ran = false;
  // The timer can fire only if the event loop keeps running while the goodbye is blocked
  // elsewhere.
  QTimer::singleShot(0, [&] { ran = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran && started.load(); }, 10000));
  EXPECT_FALSE(ended.load());
  EXPECT_EQ(retired.pending(), 1);
  // Set before retired is destroyed at the end of the test; its destructor waits for the goodbye,
  // which would otherwise never end.
  release.set_value();
}

TEST(RetiredPublishers, FinishedGoodbyesAreReapedAndTheRestWaitedForAtTheEnd) {
  std::atomic_bool quickStarted = false, quickEnded = false;
  std::promise<void> now;
  // An already ready future makes this goodbye end as soon as it starts.
  now.set_value();
  std::promise<void> release;
  std::atomic_bool slowStarted = false, slowEnded = false;
  std::thread releaser;
  {
    RetiredPublishers retired;
    retired.retire(std::make_unique<SlowGoodbye>(now.get_future().share(), quickStarted, quickEnded));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quickEnded.load(); }, 10000));
    retired.retire(std::make_unique<SlowGoodbye>(release.get_future().share(), slowStarted, slowEnded));
    // The finished goodbye is cleaned up when the next one is retired, leaving only the slow one.
    EXPECT_EQ(retired.pending(), 1) << "the finished goodbye's thread was joined";
    // A null publisher adds nothing.
    retired.retire(nullptr);
    EXPECT_EQ(retired.pending(), 1);
    // Releases the slow goodbye only once it has started, while the scope's end is blocked in the
    // destructor of retired.
    releaser = std::thread([&] {
      while (!slowStarted) std::this_thread::yield();
      release.set_value();
    });
  }
  // releaser lives outside the scope so it can be joined after retired has finished waiting.
  releaser.join();
  EXPECT_TRUE(slowEnded.load()) << "the end waits for every goodbye";
}
