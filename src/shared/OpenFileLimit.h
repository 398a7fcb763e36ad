#pragma once

#include <cstdint>

// Raises the soft limit on open files to the hard limit: the usual 1,024 is
// not enough for a server with many clients next to the log, the sensor and
// the publisher. Returns the soft limit in force afterwards; 0 where there
// is no such limit to read.
std::uint64_t raiseOpenFileLimit();
