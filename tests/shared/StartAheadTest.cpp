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
// lowest priority; once its queue has run dry a later task still runs.
TEST(StartAhead, TasksRunInOrderOnALowPriorityHelperAndLaterTasksStillRun) {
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
    for (int value : niceness) EXPECT_EQ(value, 19);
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

// Allocates and touches about `bytes` in page-sized blocks; the minor faults
// that took.
long faultsToFill(std::size_t bytes, std::vector<void*>& blocks) {
  const long before = minorFaultsOfThisThread();
  for (std::size_t done = 0; done < bytes; done += 4000) {
    void* block = malloc(4000);
    std::memset(block, 1, 4000);
    blocks.push_back(block);
  }
  return minorFaultsOfThisThread() - before;
}
}  // namespace

// The reserved room is in memory before the start allocates it: filling it
// takes next to no page faults, where the same allocations afterwards fault
// page by page. Ending the reservation twice, or without one, is harmless.
TEST(StartAhead, TheReservedHeapIsFaultedInBeforeTheStartUsesIt) {
  std::vector<void*> blocks;
  EndStartHeap();
  ReserveStartHeap(1024 * 1024);
  const long reserved = faultsToFill(768 * 1024, blocks);
  EndStartHeap();
  EndStartHeap();
  // What is left of the room, then fresh pages.
  const long ordinary = faultsToFill(1536 * 1024, blocks);
  for (void* block : blocks) free(block);
  EXPECT_LT(reserved, 20);
  EXPECT_GT(ordinary, 200);  // about one per fresh 4 KiB page
}
#endif
