#include <gtest/gtest.h>
#include <sys/resource.h>

#include "shared/OpenFileLimit.h"
#include "support/ChildProcess.h"

// In a child, so that this test program keeps its own limit.
TEST(OpenFileLimit, SoftLimitIsRaisedToTheHardOne) {
  const int result = child::run([] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max <= 64) return 10;
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = 64;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 11;
    const std::uint64_t reported = raiseOpenFileLimit();
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 12;
    if (limit.rlim_cur <= 64) return 1;  // not raised
    if (hard != RLIM_INFINITY && limit.rlim_cur != hard) return 2;
    if (reported != limit.rlim_cur) return 3;
    return raiseOpenFileLimit() == reported ? 0 : 4;  // a second call changes nothing
  });
  EXPECT_EQ(result, 0);
}
