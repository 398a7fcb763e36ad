#pragma once

#include <optional>

// The alarm's limits in one unit, either of which may be absent, and the one
// comparison of a temperature with them. Both comparisons are strict: a
// temperature equal to a limit is in range.
struct Thresholds {
  std::optional<double> minimum;
  std::optional<double> maximum;

  enum class Side { Inside, Below, Above };

  bool any() const { return minimum.has_value() || maximum.has_value(); }
  // Below is tested first, so a minimum above the maximum reads as below.
  Side side(double t) const {
    if (minimum && t < *minimum) return Side::Below;
    if (maximum && t > *maximum) return Side::Above;
    return Side::Inside;
  }
  bool outside(double t) const { return side(t) != Side::Inside; }
  // A maximum below the minimum; equal limits are a valid setting.
  bool inverted() const { return minimum && maximum && *maximum < *minimum; }

  bool operator==(const Thresholds&) const = default;
};
