// The main thread's longest stall in Ostrela at its busiest (monitoring at the
// 1 s rate, the chart open at the long period with 1000 points, 50 loopback
// clients served to another process that only reads) against a bare Qt
// Widgets window's, each a whole process on the benchmark's own desktop
// session (Xvfb, a session bus, openbox, and an accessibility bus with a
// client listening to every event, as a screen reader does), in the same run.
// A probe preloaded into each posts a queued call to the main thread every
// 2 ms and reports how long the calls waited.
//   OSTRELA_STALL_SECONDS   seconds each program is probed (30 unless given)
//   OSTRELA_STALL_COMPARE   another build's stall_ostrela, run third and
//                           reported as compare_*: a change's before and after
//   OSTRELA_STALL_ACCESSIBILITY=0   no accessibility bus
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchDesktop.h"

extern char** environ;

namespace {

// Seconds each program runs with the probe counting.
int probedSeconds() {
  const char* given = std::getenv("OSTRELA_STALL_SECONDS");
  const int seconds = given ? std::atoi(given) : 0;
  return seconds > 0 ? seconds : 30;
}
// The start (the chart filled, the clients connected) is not counted.
constexpr int SkipMs = 8000;

struct Waits {
  double worstMs = 0, medianMs = 0, p999Ms = 0;
  long count = 0, over10 = 0, overFrame = 0;
};

bool runProbed(const std::string& program, const std::string& dir, Waits& waits) {
  const std::string out = dir + "/probe.txt";
  std::remove(out.c_str());
  setenv("LD_PRELOAD", OSTRELA_STALL_PROBE, 1);
  setenv("OSTRELA_STALL_PROBE_OUT", out.c_str(), 1);
  setenv("OSTRELA_STALL_PROBE_SKIP_MS", std::to_string(SkipMs).c_str(), 1);
  const std::string seconds = std::to_string(probedSeconds() + SkipMs / 1000);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(seconds.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  unsetenv("LD_PRELOAD");
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream figures(out);
  return bool(figures >> waits.worstMs >> waits.medianMs >> waits.count >> waits.over10 >> waits.overFrame >>
              waits.p999Ms) &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void report(benchmark::State& state, const std::string& who, const Waits& waits) {
  state.counters[who + "_worst_ms"] = waits.worstMs;
  state.counters[who + "_median_ms"] = waits.medianMs;
  state.counters[who + "_p999_ms"] = waits.p999Ms;
  state.counters[who + "_over_10ms"] = double(waits.over10);
  state.counters[who + "_over_frame"] = double(waits.overFrame);
  state.counters[who + "_calls"] = double(waits.count);
}

void BM_MainThreadStall(benchmark::State& state) {
  const BenchHome home("ostrela-stall");
  const std::string& dir = home.dir;
  XSession session;
  if (!useDesktopSession(session)) {
    state.SkipWithError(session.error().c_str());
    return;
  }
  AccessibilityBus accessibility;
  const char* wantAccessibility = std::getenv("OSTRELA_STALL_ACCESSIBILITY");
  const bool withAccessibility = !wantAccessibility || std::string(wantAccessibility) != "0";
  if (withAccessibility && !accessibility.start(dir)) {
    state.SkipWithError(accessibility.error().c_str());
    return;
  }
  const char* compareProgram = std::getenv("OSTRELA_STALL_COMPARE");
  Waits bare, ostrela, compare;
  for (auto _ : state) {
    if (!runProbed(OSTRELA_STALL_BARE, dir, bare) || !runProbed(OSTRELA_STALL_OSTRELA, dir, ostrela) ||
        (compareProgram && !runProbed(compareProgram, dir, compare))) {
      state.SkipWithError("a program did not run to its end with the probe");
      break;
    }
  }
  report(state, "bare", bare);
  report(state, "ostrela", ostrela);
  if (compareProgram) report(state, "compare", compare);
  // What the listening client heard from all the programs: proof that it was attached.
  if (withAccessibility) state.counters["accessibility_events"] = double(accessibility.stopAndCount());
}
BENCHMARK(BM_MainThreadStall)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
