// Start to a mapped window: Ostrela against a bare Qt Widgets window, each a
// whole process started by this benchmark, alternately, in the same run.
// Reports the medians of both, their ratios, resident memory at that moment
// and the shared objects mapped.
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

void BM_StartToMappedWindow(benchmark::State& state) {
  char dirTemplate[] = "/tmp/ostrela-start-XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  // Everything the program writes goes to a folder of its own; the first
  // start (sound files written, caches cold) is not counted.
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string bare = OSTRELA_START_BARE;
  const std::string ostrela = OSTRELA_START_OSTRELA;
  startOnce(bare, dir);
  startOnce(ostrela, dir);

  std::vector<double> bareMs, ostrelaMs, bareMb, ostrelaMb;
  Start lastBare, lastOstrela;
  for (auto _ : state) {
    lastBare = startOnce(bare, dir);
    lastOstrela = startOnce(ostrela, dir);
    if (lastBare.ms == 0 || lastOstrela.ms == 0) {
      state.SkipWithError("a child did not report its first paint");
      break;
    }
    bareMs.push_back(lastBare.ms);
    ostrelaMs.push_back(lastOstrela.ms);
    bareMb.push_back(lastBare.rssMb);
    ostrelaMb.push_back(lastOstrela.rssMb);
    state.SetIterationTime(lastOstrela.ms / 1000.0);
  }
  const double tBare = median(bareMs), tOstrela = median(ostrelaMs);
  const double mBare = median(bareMb), mOstrela = median(ostrelaMb);
  state.counters["bare_ms"] = tBare;
  state.counters["ostrela_ms"] = tOstrela;
  state.counters["time_ratio"] = tBare > 0 ? tOstrela / tBare : 0;
  state.counters["bare_rss_MB"] = mBare;
  state.counters["ostrela_rss_MB"] = mOstrela;
  state.counters["rss_ratio"] = mBare > 0 ? mOstrela / mBare : 0;
  state.counters["bare_libs"] = lastBare.libraries;
  state.counters["ostrela_libs"] = lastOstrela.libraries;
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_StartToMappedWindow)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
