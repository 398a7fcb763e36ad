#include "service/Systemd.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace systemd {

namespace {

// One datagram; a socket name starting with '@' is in the abstract namespace.
void notify(std::string_view message) {
  const char* path = std::getenv("NOTIFY_SOCKET");
  if (!path || (path[0] != '/' && path[0] != '@')) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t length = std::strlen(path);
  if (length >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path, length);
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Never held up by a manager that does not read: the message is dropped.
  ::sendto(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + length));
  ::close(fd);
}

}  // namespace

void ready() { notify("READY=1"); }
void watchdog() { notify("WATCHDOG=1"); }
void stopping() { notify("STOPPING=1"); }

std::optional<std::chrono::milliseconds> watchdogPeriod() {
  const char* usec = std::getenv("WATCHDOG_USEC");
  if (!usec || !std::getenv("NOTIFY_SOCKET")) return std::nullopt;
  // Meant for another process when WATCHDOG_PID names one.
  if (const char* pid = std::getenv("WATCHDOG_PID"); pid && std::strtol(pid, nullptr, 10) != ::getpid())
    return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(usec, &end, 10);
  if (end == usec || *end != '\0' || value == 0) return std::nullopt;
  return std::chrono::milliseconds(std::max<unsigned long long>(value / 1000, 1));
}

}  // namespace systemd
