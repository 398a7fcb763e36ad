#pragma once
// What the benchmarks that start whole programs share: a home folder of the
// run's own and a desktop session the programs are pointed at.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/x11/XSession.h"

// Everything the programs write goes to a folder of the run's own, removed
// at its end.
struct BenchHome {
  std::string dir;
  explicit BenchHome(const char* name) {
    std::string path = std::string("/tmp/") + name + "-XXXXXX";
    dir = mkdtemp(path.data()) ? path : std::string();
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  }
  ~BenchHome() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  BenchHome(const BenchHome&) = delete;
  BenchHome& operator=(const BenchHome&) = delete;
};

// A desktop session: an X server, a session bus (without one, every program
// tries to start a bus of its own) and a window manager (without one, Qt
// waits on the display for what a manager would have answered). The programs
// started afterwards use it; false, with session.error(), when it cannot run.
inline bool useDesktopSession(XSession& session) {
  if (!session.start() || !session.startSessionBus() || !session.startWindowManager()) return false;
  setenv("DISPLAY", session.display().c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", session.busAddress().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

// An accessibility bus on the session's bus (the launcher, which starts the
// bus and its registry) and a client attached to it that listens to every
// event of every program, as a screen reader does; programs started
// afterwards speak to it. It ends, with everything it started, with this object.
class AccessibilityBus {
 public:
  AccessibilityBus() = default;
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;
  ~AccessibilityBus() {
    // The listener first, so that it reports what it heard.
    for (pid_t* pid : {&listener_, &launcher_})
      if (*pid > 0) {
        ::kill(-*pid, SIGTERM);
        ::waitpid(*pid, nullptr, 0);
        *pid = -1;
      }
  }

  // Starts both in `dir` and waits until the client listens; false, with
  // error(), when they cannot.
  bool start(const std::string& dir) {
    countFile_ = dir + "/accessibility-events.txt";
    launcher_ = spawnGroup({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, -1);
    if (launcher_ < 0) return fail("at-spi-bus-launcher cannot be started (Debian package at-spi2-core)");
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return fail("no pipe");
    listener_ = spawnGroup({"/usr/bin/python3", "-c", ListenerScript, countFile_}, ready[1]);
    ::close(ready[1]);
    char said[6] = {};
    pollfd one{ready[0], POLLIN, 0};
    const bool heard = listener_ > 0 && ::poll(&one, 1, 30000) > 0 && ::read(ready[0], said, 5) == 5 &&
                       std::string(said) == "ready";
    ::close(ready[0]);
    if (!heard) return fail("the accessibility client did not attach (Debian package python3-pyatspi)");
    // Qt then speaks to the bus whether or not it sees a screen reader.
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    return true;
  }

  // Ends the listener and says how many events it heard (-1 when unknown).
  long stopAndCount() {
    if (listener_ > 0) {
      ::kill(-listener_, SIGTERM);
      ::waitpid(listener_, nullptr, 0);
      listener_ = -1;
    }
    long count = -1;
    std::ifstream(countFile_) >> count;
    return count;
  }
  const std::string& error() const { return error_; }

 private:
  static constexpr const char* ListenerScript = R"(
import signal, sys
import pyatspi
from gi.repository import GLib
heard = 0
def on_event(event):
    global heard
    heard += 1
for kind in ("object", "window", "focus", "document", "terminal", "mouse"):
    pyatspi.Registry.registerEventListener(on_event, kind)
GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, lambda: pyatspi.Registry.stop() or False)
sys.stdout.write("ready")
sys.stdout.flush()
pyatspi.Registry.start()
with open(sys.argv[1], "w") as out:
    out.write(str(heard))
)";

  // A process group of its own, so that what it starts ends with it.
  static pid_t spawnGroup(std::vector<std::string> arguments, int outFd) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    extern char** environ;
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  bool fail(const char* why) {
    error_ = why;
    return false;
  }

  pid_t launcher_ = -1;
  pid_t listener_ = -1;
  std::string countFile_;
  std::string error_;
};
