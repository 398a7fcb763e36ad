/*
 * Holds the fixed Useful Temperatures data as constant arrays of UTF-8 strings, exposed as
 * read-only spans. UsefulTemperatures matches these strings exactly against list text. The
 * category names in Categories and in Entries must therefore match byte for byte, including
 * trailing spaces, or that category's items will not appear. Item lookups take the first matching
 * row. Food names are looked up in Foods before Entries, so a name present in both always resolves
 * to the food.
 */
#include "reference/ReferenceTable.h"

namespace reference {

namespace {

// This is List1's order. The trailing spaces in "Human body " and "Wood fire " are part of the
// names, and the Entries rows repeat them. Trimming only one side would leave that category
// showing no items. AboutCategory has no rows; Form1 shows the description for it instead.
constexpr const char* Categories[] = {
    AboutCategory,         "Atmosphere",           "Earth",
    "Food cooking (safe)", "Food storage (safe)",  "Food microbes",
    "Human body ",         "Metal melting points", "Organism tolerance",
    "Stellar surface",     "Stove/oven levels",    "Wood fire ",
};

// Rows appear in List2 in this order within their category. Figures are Fahrenheit then Celsius
// and are kept as written. presetFor parses them in the C locale, so they must use "." and have no
// grouping separators. The two cooking rows have no figures: their last field names the sub-list
// they open, and presetFor returns nothing for them. Each item name must differ from every other
// item name, because findEntry ignores the category and returns the first match.
constexpr ReferenceEntry Entries[] = {
    {"Atmosphere", "Troposphere (Surface)", "62.6", "17"},
    {"Atmosphere", "Troposphere 14.5 km", "-61.6", "-52"},
    {"Atmosphere", "Stratosphere 15 km", "-54.4", "-48"},
    {"Atmosphere", "Stratosphere 50 km", "26.6", "-3"},
    {"Atmosphere", "Mesosphere 60 km", "23", "-5"},
    {"Atmosphere", "Mesosphere 85 km", "-135.4", "-93"},
    {"Atmosphere", "Thermosphere 95 km", "-130", "-90"},
    {"Atmosphere", "Thermosphere 600 km", "3140.6", "1727"},

    {"Earth", "Lowest Recorded", "-94", "-70"},
    {"Earth", "Highest Recorded", "134.6", "57"},

    {"Food cooking (safe)", "Foods cooked in stove/oven", nullptr, nullptr, StoveFoods},
    {"Food cooking (safe)", "Foods cooked in microwave", nullptr, nullptr, MicrowaveFoods},

    {"Food storage (safe)", "Freezer", "0", "-17.78"},
    {"Food storage (safe)", "Refrigerator", "38", "3.33"},
    {"Food storage (safe)", "Raw fish slow freeze (7 days)", "-4", "-20"},
    {"Food storage (safe)", "Raw fish blast freeze (15 hours)", "-31", "-35"},

    {"Food microbes", "Dormant", "32", "0"},
    {"Food microbes", "Slow Growth (Low Temperature)", "68", "20"},
    {"Food microbes", "Rapid Growth", "95", "35"},
    {"Food microbes", "Slow Growth (High Temperature)", "149", "65"},
    {"Food microbes", "Most destroyed", "185", "85"},

    {"Human body ", "Mean body temperature", "98.2", "36.78"},
    {"Human body ", "Low grade fever", "101", "38.33"},
    {"Human body ", "High grade fever", "103", "39.44"},
    {"Human body ", "Strenuous exercise", "103", "39.44"},
    {"Human body ", "Danger of heat exhaustion", "105", "40.56"},
    {"Human body ", "Extreme exercise (marathon)", "107", "41.67"},
    {"Human body ", "Mild hypothermia", "97", "36.11"},
    {"Human body ", "Moderate hypothermia", "94", "34.44"},
    {"Human body ", "Severe hypothermia", "88", "31.11"},

    {"Metal melting points", "Aluminium", "1220", "660"},
    {"Metal melting points", "Antimony", "1167", "630"},
    {"Metal melting points", "Beryllium", "2340", "1282"},
    {"Metal melting points", "Bismuth", "520", "271"},
    {"Metal melting points", "Cadmium", "610", "321"},
    {"Metal melting points", "Chromium", "3430", "1888"},
    {"Metal melting points", "Cobalt", "2723", "1495"},
    {"Metal melting points", "Copper", "1981", "1083"},
    {"Metal melting points", "Gold (24k)", "1945", "1063"},
    {"Metal melting points", "Iridium", "4449", "2454"},
    {"Metal melting points", "Iron", "2802", "1539"},
    {"Metal melting points", "Lead", "621", "327"},
    {"Metal melting points", "Magnesium", "1202", "650"},
    {"Metal melting points", "Manganese", "2273", "1245"},
    {"Metal melting points", "Mercury", "-37.9", "-38.3"},
    {"Metal melting points", "Molybdenum", "4760", "2627"},
    {"Metal melting points", "Nickel", "2651", "1455"},
    {"Metal melting points", "Osmium", "4892", "2100"},
    {"Metal melting points", "Palladium", "2831", "1555"},
    {"Metal melting points", "Phosphorus", "111", "44"},
    {"Metal melting points", "Platinum", "3224", "1773"},
    {"Metal melting points", "Rhodium", "3571", "1966"},
    {"Metal melting points", "Ruthenium", "4500", "2482"},
    {"Metal melting points", "Silicon", "2605", "1429"},
    {"Metal melting points", "Silver (Coin)", "1615", "879.44"},
    {"Metal melting points", "Silver (Fine)", "1761", "961"},
    {"Metal melting points", "Silver (Sterling)", "1640", "893.33"},
    {"Metal melting points", "Tin", "450", "232"},
    {"Metal melting points", "Zinc", "787", "419"},

    {"Organism tolerance", "Algae", "160", "60"},
    {"Organism tolerance", "Bacteria (Cyano)", "163.4", "73"},
    {"Organism tolerance", "Bacteria (Heterotrophic)", "194", "90"},
    {"Organism tolerance", "Bacteria (Methane producer)", "230", "110"},
    {"Organism tolerance", "Bacteria (Sulfur-dependent)", "239", "115"},
    {"Organism tolerance", "Crustaceans", "122", "50"},
    {"Organism tolerance", "Fish", "100.4", "38"},
    {"Organism tolerance", "Fungi", "143.6", "62"},
    {"Organism tolerance", "Insects", "122", "50"},
    {"Organism tolerance", "Mosses", "122", "50"},
    {"Organism tolerance", "Protozoa", "132.8", "56"},
    {"Organism tolerance", "Vascular Plants", "113", "45"},

    {"Stellar surface", "Red (Type M)", "5882", "3500"},
    {"Stellar surface", "Orange (Type K)", "8132", "4500"},
    {"Stellar surface", "Yellow (Type G)", "9932", "5500"},
    {"Stellar surface", "White (Type F)", "13082", "7250"},
    {"Stellar surface", "Blue-Green (Type A)", "17132", "9500"},
    {"Stellar surface", "Light Blue (Type B)", "48632", "27000"},
    {"Stellar surface", "Blue (Type O)", "81032", "45000"},

    {"Stove/oven levels", "Very cool (mark 1/4 - 1/2)", "225", "107"},
    {"Stove/oven levels", "Cool or slow (mark 1 - 2)", "275", "135"},
    {"Stove/oven levels", "Warm (mark 3)", "325", "163"},
    {"Stove/oven levels", "Moderate (mark 4)", "350", "177"},
    {"Stove/oven levels", "Moderately hot (mark 5)", "375", "191"},
    {"Stove/oven levels", "Fairly hot (mark 6)", "400", "204"},
    {"Stove/oven levels", "Hot (mark 7)", "425", "218"},
    {"Stove/oven levels", "Very hot (mark 8 - 9)", "465", "241"},

    {"Wood fire ", "Flame temperature (fireplace)", "300", "148.89"},
    {"Wood fire ", "Hottest glowing parts (fireplace)", "1050", "565.56"},
    {"Wood fire ", "Full volatiles combustion", "1200", "648.89"},
};

// Each food has its stove pair, then its microwave pair, Fahrenheit before Celsius. For example,
// "Pork" gives 165 and 74 in the stove list but 190 and 88 in the microwave list. The sub-list
// kind stored in FoodListKind decides which pair is used.
constexpr FoodEntry Foods[] = {
    {"Beef (not Ground beef)", "145", "63", "170", "77"},
    {"Eggs", "145", "63", "170", "77"},
    {"Fish (other)", "145", "63", "170", "77"},
    {"Ground beef", "155", "68", "180", "82"},
    {"Lamb", "145", "63", "170", "77"},
    {"Marlin", "140", "60", "165", "74"},
    {"Pork", "165", "74", "190", "88"},
    {"Poultry", "170", "77", "195", "91"},
    {"Stuffing (in animal cavity)", "165", "74", "190", "88"},
    {"Swordfish", "140", "60", "165", "74"},
    {"Tuna", "140", "60", "165", "74"},
    {"Turkey", "170", "77", "195", "91"},
};

}  // namespace

// The spans view static arrays, so they stay valid for the whole run and never need freeing.
std::span<const char* const> categories() { return Categories; }
std::span<const ReferenceEntry> entries() { return Entries; }
std::span<const FoodEntry> foods() { return Foods; }

}  // namespace reference
