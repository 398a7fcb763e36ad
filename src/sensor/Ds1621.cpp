#include "sensor/Ds1621.h"

#include <cmath>

double highResolutionCelsius(int tempMsb, int countRemain, int countPerC) {
  // A float division by zero would quietly give infinity, so the slope is checked first.
  if (countPerC == 0) return NoReading;
  const double scaled = ((tempMsb * 256.0) / 128.0 * 5.0) / 10.0;
  if (!std::isfinite(scaled)) return NoReading;
  int32_t tempRead = static_cast<int32_t>(std::nearbyint(scaled));
  if (tempMsb >= 128) tempRead -= 256;
  const double result =
      (tempRead - 0.25) + static_cast<double>(countPerC - countRemain) / static_cast<double>(countPerC);
  return std::isfinite(result) ? result : NoReading;
}
