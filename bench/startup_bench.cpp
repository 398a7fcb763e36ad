// Start to a mapped window: Ostrela against a bare Qt Widgets window, each a
// whole process started by this benchmark, in turn, in the same run. Reports
// the medians of both, their ratios, resident memory at that moment and the
// shared objects mapped. A second baseline, a bare window holding one of each
// standard control, shows what fonts and style cost any window with text.
//
// Each runs on an X server of the benchmark's own (Xvfb), where a window is
// really mapped, and on Qt's offscreen platform.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// A server of the run's own, spawned with a pipe on which it writes where it
// can be reached once it accepts clients: Xvfb its display number, the
// session bus its address.
class PrivateServer {
 public:
  // `reports`: whether the server writes where it can be reached on FD.
  explicit PrivateServer(std::vector<std::string> argv, bool reports = true) {
    int fds[2];
    if (pipe(fds) != 0) return;
    for (std::string& arg : argv)
      if (const size_t at = arg.find("FD"); at != std::string::npos)
        arg.replace(at, 2, std::to_string(fds[1]));
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      pid_ = 0;
      close(fds[0]);
      return;
    }
    char c = 0;
    while (reports && read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
  }
  ~PrivateServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = 0;
  std::string address_;
};

// Whether a window manager has taken the display.
bool windowManagerRunning() {
  FILE* out = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
  if (!out) return false;
  char line[256] = {};
  const bool found = std::fgets(line, sizeof line, out) && std::strstr(line, "window id");
  pclose(out);
  return found;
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
  char dirTemplate[] = "/tmp/ostrela-start-XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  // Everything the program writes goes to a folder of its own; the first
  // start (sound files written, caches cold) is not counted.
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  // A desktop session: an X server, a session bus (without one, every program
  // tries to start a bus of its own) and a window manager (without one, Qt
  // waits on the display for what a manager would have answered).
  std::unique_ptr<PrivateServer> display, bus, manager;
  if (state.range(0) == 1) {
    display = std::make_unique<PrivateServer>(std::vector<std::string>{
        "Xvfb", "-displayfd", "FD", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    bus = std::make_unique<PrivateServer>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=FD"});
    if (display->address().empty() || bus->address().empty()) {
      state.SkipWithError("Xvfb or dbus-daemon could not be started");
      return;
    }
    setenv("DISPLAY", (":" + display->address()).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    manager = std::make_unique<PrivateServer>(std::vector<std::string>{"openbox"}, false);
    for (int tries = 0; !windowManagerRunning(); ++tries) {
      if (tries == 200) {
        state.SkipWithError("openbox did not take the display");
        return;
      }
      usleep(50000);
    }
  } else {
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
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_StartToMappedWindow)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
