/*
 * Raises the soft limit on open files to the hard limit and returns the soft limit then in force.
 * If the hard limit is unlimited and raising to it fails, 1 << 20 (1,048,576) is tried instead.
 * Returns 0 when getrlimit fails or the platform is not Unix.
 */
#include "shared/OpenFileLimit.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

std::uint64_t raiseOpenFileLimit() {
#if defined(Q_OS_UNIX)
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // An unlimited hard limit is still bounded by the kernel's own maximum.
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0 && limit.rlim_max == RLIM_INFINITY) {
      raised.rlim_cur = 1 << 20;
      ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
#else
  return 0;
#endif
}
