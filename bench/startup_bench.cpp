// Start to a mapped window: Ostrela against a bare Qt Widgets window, each a
// whole process started by this benchmark, in turn, in the same run. Reports
// the medians of both, their ratios, resident memory at that moment and the
// shared objects mapped. A second baseline, a bare window holding one of each
// standard control, shows what fonts and style cost any window with text.
//
// Each runs on a desktop session of the benchmark's own (Xvfb, a session bus
// and openbox), where a window is really mapped, and on Qt's offscreen platform.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchDesktop.h"

extern char** environ;

namespace {

struct Start {
  double ms = 0;
  double rssMb = 0;
  int libraries = 0;
};

// Starts `program` and times it until it prints its line at first paint.
Start startOnce(const std::string& program, const std::string& dir) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return {};
  }
  std::string line;
  char buffer[256];
  ssize_t n = 0;
  while (line.find('\n') == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
    line.append(buffer, size_t(n));
  const auto end = std::chrono::steady_clock::now();
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Start start;
  start.ms = std::chrono::duration<double, std::milli>(end - begin).count();
  long kb = 0;
  if (std::sscanf(line.c_str(), "%ld %d", &kb, &start.libraries) != 2) return {};
  start.rssMb = double(kb) / 1024.0;
  return start;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Series {
  std::vector<double> ms, mb;
  Start last;
  void add(const Start& s) {
    ms.push_back(s.ms);
    mb.push_back(s.rssMb);
    last = s;
  }
};

// range(0): 1 on the benchmark's own X server, 0 on the offscreen platform.
void BM_StartToMappedWindow(benchmark::State& state) {
  // Everything the program writes goes to a folder of its own; the first
  // start (sound files written, caches cold) is not counted.
  const BenchHome home("ostrela-start");
  const std::string& dir = home.dir;
  XSession session;
  if (state.range(0) == 1) {
    if (!useDesktopSession(session)) {
      state.SkipWithError(session.error().c_str());
      return;
    }
  } else {
    // No display and no bus, not even those of an earlier run.
    unsetenv("DISPLAY");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  const std::vector<std::string> programs{OSTRELA_START_BARE, OSTRELA_START_CONTROLS, OSTRELA_START_OSTRELA};
  for (const std::string& program : programs) startOnce(program, dir);

  std::vector<Series> runs(programs.size());
  for (auto _ : state) {
    for (size_t i = 0; i < programs.size(); ++i) {
      const Start start = startOnce(programs[i], dir);
      if (start.ms == 0) {
        state.SkipWithError("a child did not report its first paint");
        return;
      }
      runs[i].add(start);
    }
    state.SetIterationTime(runs.back().last.ms / 1000.0);
  }
  const Series &bare = runs[0], &controls = runs[1], &ostrela = runs[2];
  const double tBare = median(bare.ms), tControls = median(controls.ms), tOstrela = median(ostrela.ms);
  const double mBare = median(bare.mb), mOstrela = median(ostrela.mb);
  state.counters["bare_ms"] = tBare;
  state.counters["controls_ms"] = tControls;
  state.counters["ostrela_ms"] = tOstrela;
  state.counters["time_ratio"] = tBare > 0 ? tOstrela / tBare : 0;
  state.counters["controls_ratio"] = tBare > 0 ? tControls / tBare : 0;
  state.counters["bare_rss_MB"] = mBare;
  state.counters["controls_rss_MB"] = median(controls.mb);
  state.counters["ostrela_rss_MB"] = mOstrela;
  state.counters["rss_ratio"] = mBare > 0 ? mOstrela / mBare : 0;
  state.counters["bare_libs"] = bare.last.libraries;
  state.counters["ostrela_libs"] = ostrela.last.libraries;
  state.SetLabel(state.range(0) == 1 ? "Xvfb" : "offscreen");
}
BENCHMARK(BM_StartToMappedWindow)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
