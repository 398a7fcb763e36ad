// Loaded into a program with LD_PRELOAD: from a thread of its own it posts a
// queued call to the main thread every 2 ms and records how long each waited
// to run, from OSTRELA_STALL_PROBE_SKIP_MS after the application is made on
// (its start is not counted). When the application quits, it writes the waits' figures to the file
// named by OSTRELA_STALL_PROBE_OUT: worst, median, count, over 10 ms, over a
// 16.7 ms frame, 99.9th percentile (milliseconds, one line).
#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Probe {
  std::atomic<bool> stop{false};
  std::thread poster;
  std::mutex lock;
  std::vector<double> waitsMs;
  double logOverMs = 0;  // OSTRELA_STALL_PROBE_LOG: each wait over it to stderr
};

Probe* probe = nullptr;

void writeFigures() {
  probe->stop = true;
  if (probe->poster.joinable()) probe->poster.join();
  const char* out = std::getenv("OSTRELA_STALL_PROBE_OUT");
  if (!out) return;
  std::vector<double> waits;
  {
    const std::lock_guard<std::mutex> guard(probe->lock);
    waits = probe->waitsMs;
  }
  std::sort(waits.begin(), waits.end());
  const auto over = [&](double ms) {
    return long(waits.end() - std::upper_bound(waits.begin(), waits.end(), ms));
  };
  if (FILE* file = std::fopen(out, "w")) {
    const auto at = [&](double fraction) {
      return waits.empty() ? 0.0 : waits[size_t(fraction * double(waits.size() - 1))];
    };
    std::fprintf(file, "%.3f %.3f %zu %ld %ld %.3f\n", at(1.0), at(0.5), waits.size(), over(10.0),
                 over(1000.0 / 60), at(0.999));
    std::fclose(file);
  }
}

// Runs on the main thread as the application is made.
void startProbe() {
  if (!std::getenv("OSTRELA_STALL_PROBE_OUT") || probe) return;
  probe = new Probe;
  if (const char* log = std::getenv("OSTRELA_STALL_PROBE_LOG")) probe->logOverMs = std::atof(log);
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, writeFigures);
  QObject* app = QCoreApplication::instance();
  const char* skip = std::getenv("OSTRELA_STALL_PROBE_SKIP_MS");
  const auto from = Clock::now() + std::chrono::milliseconds(skip ? std::atol(skip) : 0);
  probe->poster = std::thread([app, from] {
    std::this_thread::sleep_until(from);
    auto next = Clock::now();
    while (!probe->stop) {
      next += std::chrono::milliseconds(2);
      std::this_thread::sleep_until(next);
      const auto posted = Clock::now();
      QMetaObject::invokeMethod(
          app,
          [posted] {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
            const std::lock_guard<std::mutex> guard(probe->lock);
            probe->waitsMs.push_back(ms);
            if (probe->logOverMs > 0 && ms > probe->logOverMs)
              std::fprintf(stderr, "%.3f waited %.2f ms\n",
                           std::chrono::duration<double>(Clock::now().time_since_epoch()).count(), ms);
          },
          Qt::QueuedConnection);
      // A stalled main thread leaves the next calls due at once; they count
      // from when they are posted.
      if (Clock::now() > next) next = Clock::now();
    }
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
