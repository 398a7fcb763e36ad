#pragma once

#include <cstdint>
#include <span>

// The Useful Temperatures reference: fixed data, both figures of every row as
// written. Neither figure is computed from the other; some pairs are not even
// conversions of each other, and they are shown as they stand.
namespace reference {

// Which food sub-list an item opens, and which one is showing (FoodListKind).
enum FoodList : int16_t { NoFoodList = 0, StoveFoods = 1, MicrowaveFoods = 2 };

struct ReferenceEntry {
  const char* category;  // UTF-8, as shown in List1
  const char* item;
  const char* fahrenheit;  // nullptr for an item that opens a food sub-list
  const char* celsius;
  FoodList opens = NoFoodList;
};

// One food with its figures in both sub-lists.
struct FoodEntry {
  const char* item;
  const char* stoveFahrenheit;
  const char* stoveCelsius;
  const char* microwaveFahrenheit;
  const char* microwaveCelsius;
};

// The categories in the order List1 shows them (not sorted).
std::span<const char* const> categories();
// Every item row, grouped by category in the order shown in List2.
std::span<const ReferenceEntry> entries();
// The twelve foods of the two cooking sub-lists, in their order.
std::span<const FoodEntry> foods();

// The category that shows the description of the two scales instead of items.
inline constexpr const char* AboutCategory = "About \u00B0F and \u00B0C";

}  // namespace reference
