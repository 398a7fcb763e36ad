#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "shared/StartAhead.h"

// The helper runs what it is given in order, away from the caller, at the
// caller's priority (the main thread waits for it); once its queue has run
// dry a later task still runs.
TEST(StartAhead, TasksRunInOrderOnAHelperAtTheProgramsPriorityAndLaterTasksStillRun) {
  const int ours = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  std::mutex lock;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::vector<int> niceness;
  std::promise<void> thirdDone;
  for (int i = 1; i <= 3; ++i)
    RunAhead([&, i] {
      {
        const std::lock_guard<std::mutex> hold(lock);
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
        niceness.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
      }
      if (i == 3) thirdDone.set_value();
    });
  thirdDone.get_future().wait();
  {
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
    for (int value : niceness) EXPECT_EQ(value, ours);
  }
  // The caller keeps its own priority.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), ours);

  // Whether the helper is still winding down or already gone, this runs.
  for (int round = 0; round < 50; ++round) {
    std::promise<int> ran;
    RunAhead([&ran, round] { ran.set_value(round); });
    EXPECT_EQ(ran.get_future().get(), round);
  }
}

TEST(StartAhead, WaitingForTheFontConfigurationEndsOnceItIsLoaded) {
  AwaitFontConfiguration();  // nothing started yet: returns at once
  LoadFontConfigurationAhead();
  LoadFontConfigurationAhead();  // already on its way
  AwaitFontConfiguration();
  // Tasks queued behind the load run after it.
  std::promise<void> after;
  RunAhead([&after] { after.set_value(); });
  after.get_future().wait();
}

// The sanitizers bring allocators of their own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {
long minorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

}  // namespace

// The start leaves the allocator's own tuning alone: after the first large
// block is freed glibc serves blocks of that size from the heap, so a
// thousand more cost no fresh pages; with its mapping threshold pinned each
// one would be a new mapping faulted in page by page.
TEST(StartAhead, TheStartLeavesTheAllocatorsDynamicThresholdOn) {
  LoadFontConfigurationAhead();
  AwaitFontConfiguration();
  std::promise<void> ran;
  RunAhead([&ran] { ran.set_value(); });
  ran.get_future().wait();

  constexpr std::size_t block = 1024 * 1024;
  const long before = minorFaultsOfThisThread();
  for (int i = 0; i < 1000; ++i) {
    void* p = malloc(block);
    std::memset(p, 1, block);
    asm volatile("" : : "r"(p) : "memory");
    free(p);
  }
  // About 256 faults for the first block or two; pinned it would be 256 000.
  EXPECT_LT(minorFaultsOfThisThread() - before, 5000);
}
#endif
