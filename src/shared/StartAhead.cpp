#include "shared/StartAhead.h"

#include <unistd.h>

#include <QThread>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#ifdef __linux__
#include <sys/resource.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#endif
#ifdef OSTRELA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

#ifdef __GLIBC__
// The allocator's documented default padding, trimming and mapping threshold.
constexpr int DefaultMallocThreshold = 128 * 1024;
#endif

class Helper {
 public:
  // The helper ends once its queue is empty.
  ~Helper() {
    if (thread_.joinable()) thread_.join();
  }

  void post(std::function<void()> task) {
    const std::lock_guard<std::mutex> hold(lock_);
    tasks_.push_back(std::move(task));
    if (running_) return;
    // The last helper found nothing more to do and is on its way out.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this] { work(); });
  }

 private:
  void work() {
#ifdef __linux__
    // On Linux a thread's nice value is its own.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#endif
    std::unique_lock<std::mutex> hold(lock_);
    while (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      hold.unlock();
      task();
      hold.lock();
    }
    running_ = false;
  }

  std::mutex lock_;
  std::deque<std::function<void()>> tasks_;
  std::thread thread_;
  bool running_ = false;
};

Helper& helper() {
  static Helper instance;
  return instance;
}

bool heapReserved = false;

std::shared_future<void>& fontConfiguration() {
  static std::shared_future<void> loaded;
  return loaded;
}

}  // namespace

void RunAhead(std::function<void()> task) {
  // Qt takes the first thread that asks for its thread data as the main one;
  // before the application object exists that must be this one, not the helper.
  QThread::currentThread();
  helper().post(std::move(task));
}

void LoadFontConfigurationAhead() {
#ifdef OSTRELA_HAVE_FONTCONFIG
  if (fontConfiguration().valid()) return;
  auto done = std::make_shared<std::promise<void>>();
  fontConfiguration() = done->get_future().share();
  RunAhead([done] {
    FcInit();
    done->set_value();
  });
#endif
}

void AwaitFontConfiguration() {
  if (fontConfiguration().valid()) fontConfiguration().wait();
}

void ReserveStartHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
  if (heapReserved) return;
  heapReserved = true;
  // The next growth of the heap adds `bytes`, and a free does not hand the
  // room back before EndStartHeap.
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
  char* const end = static_cast<char*>(sbrk(0));
  // Asking for one page more than the free top of the heap holds makes it
  // grow; below the mapping threshold it comes from the heap, not mmap.
  const std::size_t top = mallinfo2().keepcost;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(top + 8192));
  void* const grow = malloc(top + 4096);
  mallopt(M_MMAP_THRESHOLD, DefaultMallocThreshold);
  // The compiler may not drop the pair.
  asm volatile("" : : "r"(grow) : "memory");
  char* const grown = static_cast<char*>(sbrk(0));
  // The untouched part of the old top and all of the new room.
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  char* const from =
      reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(end - top) + page - 1) & ~(page - 1));
  if (grown > from) madvise(from, static_cast<std::size_t>(grown - from), MADV_POPULATE_WRITE);
  free(grow);
#else
  (void)bytes;
#endif
}

void EndStartHeap() {
#ifdef __GLIBC__
  if (!heapReserved) return;
  heapReserved = false;
  mallopt(M_TOP_PAD, DefaultMallocThreshold);
  mallopt(M_TRIM_THRESHOLD, DefaultMallocThreshold);
#endif
}
