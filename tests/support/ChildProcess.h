#pragma once

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace child {

inline constexpr int CouldNotDropPrivileges = 125;

// Starts `work` in a forked copy of this process, which exits with its
// result and never outlives a minute. `unprivileged`: a superuser child first
// becomes the user nobody, so that file permissions bind it as they bind a user.
inline pid_t start(const std::function<int()>& work, bool unprivileged = false) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::alarm(60);
  if (unprivileged && ::geteuid() == 0) {
    const uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      ::_exit(CouldNotDropPrivileges);
  }
  ::_exit(work());
}

// The child's exit code, or -1 when it did not exit by itself.
inline int wait(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int run(const std::function<int()>& work, bool unprivileged = false) {
  return wait(start(work, unprivileged));
}

}  // namespace child
#endif
