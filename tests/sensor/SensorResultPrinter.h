/*
 * Prints a SensorResult for gtest failure messages: its °C value, or why it failed.
 */
#pragma once
// SensorResult in test failure messages.

#include <ostream>

#include "sensor/SensorResult.h"

inline void PrintTo(const SensorResult& r, std::ostream* out) {
  if (r.celsius)
    *out << *r.celsius << " °C";
  else
    *out << "failed (" << r.why.toStdString() << ')';
}
