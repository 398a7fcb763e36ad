#pragma once
// What the benchmarks that start whole programs share: a home folder of the
// run's own and a desktop session the programs are pointed at.

#include <cstdlib>
#include <filesystem>
#include <string>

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
