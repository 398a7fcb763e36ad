#include "shared/StartAhead.h"

#include <QThread>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#ifdef OSTRELA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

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
  // At the program's own priority: the main thread waits for what it loads,
  // and on a busy machine a niced helper would keep it waiting.
  void work() {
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
