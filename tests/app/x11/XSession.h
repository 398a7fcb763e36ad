#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A private X server (Xvfb on a free display) and, on demand, a session bus
// and a window manager (openbox) on it, for tests and benchmarks that need a
// real window system. All end with it.
class XSession {
 public:
  XSession() = default;
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession();

  // Starts Xvfb; false (with the reason in error()) when it cannot start.
  bool start();
  // Starts openbox and waits until it manages the screen.
  bool startWindowManager();
  // Starts a private session bus (dbus-daemon); its address is busAddress().
  bool startSessionBus();

  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }
  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& busAddress() const { return busAddress_; }
  const std::string& error() const { return error_; }

 private:
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  pid_t bus_ = -1;
  std::string display_;
  std::string busAddress_;
  std::string error_;
};

// Runs a program to its end with DISPLAY set; its exit code (-1 when it could
// not run) and, when `output` is given, what it wrote on standard output.
int runX11Tool(const std::string& display, const std::vector<std::string>& arguments,
               std::string* output = nullptr);
