#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The environment of this process with DISPLAY set to `display`.
std::vector<std::string> environmentFor(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Starts a program with standard output to `outFd` (or /dev/null when -1),
// standard error to /dev/null; -1 when it cannot start.
// Descriptors without close-on-exec are inherited.
pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> env, int outFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  auto argv = pointers(arguments);
  auto envp = pointers(env);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The first line `fd` carries, without its end, or "" when none comes within
// 30 s. Closes `fd`.
std::string readLine(int fd) {
  std::string text;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char c[64];
    const ssize_t n = ::read(fd, c, sizeof c);
    if (n <= 0) break;
    text.append(c, static_cast<size_t>(n));
  }
  ::close(fd);
  const size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

// Starts a server that writes where it can be reached, on the descriptor its
// arguments name ("{fd}" stands for it), once it accepts clients: its pid and
// that line, or -1 when it did not start within 30 s.
pid_t spawnServer(std::vector<std::string> arguments, std::vector<std::string> env, std::string& line) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  for (std::string& argument : arguments)
    if (const size_t at = argument.find("{fd}"); at != std::string::npos)
      argument.replace(at, 4, std::to_string(fds[1]));
  pid_t pid = spawn(std::move(arguments), std::move(env));
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return -1;
  }
  line = readLine(fds[0]);
  if (line.empty()) stop(pid);
  return line.empty() ? -1 : pid;
}

}  // namespace

int runX11Tool(const std::string& display, const std::vector<std::string>& arguments, std::string* output) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = spawn(arguments, environmentFor(display), fds[1]);
  ::close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (output) output->append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XSession::~XSession() {
  stop(windowManager_);
  stop(bus_);
  stop(server_);
}

bool XSession::start() {
  // Xvfb picks a free display itself.
  std::string number;
  server_ = spawnServer(
      {"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
      environmentFor(""), number);
  if (server_ < 0) {
    error_ = "Xvfb did not start";
    return false;
  }
  display_ = ":" + number;
  return true;
}

bool XSession::startSessionBus() {
  bus_ = spawnServer({"dbus-daemon", "--session", "--nofork", "--print-address={fd}"},
                     environmentFor(display_), busAddress_);
  if (bus_ < 0) {
    error_ = "dbus-daemon did not start";
    return false;
  }
  return true;
}

bool XSession::startWindowManager() {
  windowManager_ = spawn({"openbox", "--sm-disable"}, environmentFor(display_));
  if (windowManager_ < 0) {
    error_ = "openbox cannot be started";
    return false;
  }
  // It manages the screen once it has announced itself on the root window.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    std::string out;
    runX11Tool(display_, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out);
    if (out.find("window id") != std::string::npos) return true;
    if (exited(windowManager_)) {
      windowManager_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error_ = "openbox did not take the screen";
  return false;
}
