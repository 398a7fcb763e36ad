/*
 * Checks the reference table's lookups against fixed expectations: the category names and item
 * counts, the stored order of items, the figure each item gives in either direction, the food
 * sub-lists, and formatting for a locale. presetFor takes an item name, a food sub-list kind and a
 * direction, and it returns a value only when all three lead to a stored figure. That value
 * carries the text for the entry box, the value parsed from it, and a flag for the scale. Item
 * names are checked to be unique across entries() and foods(), so a lookup needs no category.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "reference/ReferenceTable.h"
#include "reference/UsefulTemperatures.h"

using namespace reference;

namespace {

// Direction codes for presetFor: 1 gives the Fahrenheit figure and 2 the Celsius one, while 0, 3
// and -1 give nothing.
constexpr int16_t FromFahrenheit = 1;
constexpr int16_t FromCelsius = 2;

TEST(ReferenceTable, CategoriesInTheirOwnOrderWithTheirItemCounts) {
  // The rows must follow categoryNames' own order, which puts "Food storage" before "Food
  // microbes", because names are compared index by index; the About category has 0 items because
  // it shows a description instead.
  const struct {
    const char* category;
    int items;
  } expected[] = {
      {"About \u00B0F and \u00B0C", 0},
      {"Atmosphere", 8},
      {"Earth", 2},
      {"Food cooking (safe)", 2},
      {"Food storage (safe)", 4},
      {"Food microbes", 5},
      {"Human body ", 9},
      {"Metal melting points", 29},
      {"Organism tolerance", 12},
      {"Stellar surface", 7},
      {"Stove/oven levels", 8},
      {"Wood fire ", 3},
  };
  const QStringList names = categoryNames();
  // Asserting the size first keeps the loop from indexing past expected.
  ASSERT_EQ(names.size(), int(std::size(expected)));
  for (int i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], QString::fromUtf8(expected[i].category)) << i;
    EXPECT_EQ(itemsOf(names[i]).size(), expected[i].items) << expected[i].category;
  }
  // The trailing blank is part of the name: without it there is no such category.
  EXPECT_TRUE(itemsOf("Human body").isEmpty());
  // names[0] is the About category, the one that shows the description.
  EXPECT_TRUE(showsDescription(names[0]));
  EXPECT_FALSE(showsDescription("Atmosphere"));
}

TEST(ReferenceTable, ItemsKeepTheTableOrder) {
  // "Lowest Recorded" comes before "Highest Recorded", which is the stored order and not
  // alphabetical order.
  EXPECT_EQ(itemsOf("Earth"), QStringList({"Lowest Recorded", "Highest Recorded"}));
  EXPECT_EQ(itemsOf("Food cooking (safe)"),
            QStringList({"Foods cooked in stove/oven", "Foods cooked in microwave"}));
  const QStringList metals = itemsOf("Metal melting points");
  EXPECT_EQ(metals.first(), "Aluminium");
  EXPECT_EQ(metals.last(), "Zinc");
}

// Each item is read both ways: entryText must be the exact stored string, the fahrenheit flag must
// match the direction, and value must equal that text parsed. For example, "Freezer" gives "0"
// from Fahrenheit and "-17.78" from Celsius.
TEST(ReferenceTable, EachItemGivesItsStoredFigureForTheDirection) {
  const struct {
    const char* item;
    const char* fahrenheit;
    const char* celsius;
  } cases[] = {
      {"Troposphere (Surface)", "62.6", "17"},
      {"Mesosphere 85 km", "-135.4", "-93"},
      {"Thermosphere 600 km", "3140.6", "1727"},
      {"Lowest Recorded", "-94", "-70"},
      {"Freezer", "0", "-17.78"},
      {"Raw fish blast freeze (15 hours)", "-31", "-35"},
      {"Most destroyed", "185", "85"},
      {"Mean body temperature", "98.2", "36.78"},
      {"Severe hypothermia", "88", "31.11"},
      {"Cadmium", "610", "321"},
      {"Silver (Sterling)", "1640", "893.33"},
      // Stored pairs that are not conversions of each other stay as written.
      {"Mercury", "-37.9", "-38.3"},
      {"Osmium", "4892", "2100"},
      {"Algae", "160", "60"},
      {"Red (Type M)", "5882", "3500"},
      {"Blue (Type O)", "81032", "45000"},
      {"Very cool (mark 1/4 - 1/2)", "225", "107"},
      {"Hot (mark 7)", "425", "218"},
      {"Full volatiles combustion", "1200", "648.89"},
  };
  for (const auto& c : cases) {
    const auto f = presetFor(c.item, NoFoodList, FromFahrenheit);
    const auto cel = presetFor(c.item, NoFoodList, FromCelsius);
    // Asserting stops the case before it dereferences an empty result.
    ASSERT_TRUE(f && cel) << c.item;
    EXPECT_EQ(f->entryText, c.fahrenheit) << c.item;
    EXPECT_TRUE(f->fahrenheit);
    EXPECT_FLOAT_EQ(f->value, QString(c.fahrenheit).toFloat()) << c.item;
    EXPECT_EQ(cel->entryText, c.celsius) << c.item;
    EXPECT_FALSE(cel->fahrenheit);
    EXPECT_FLOAT_EQ(cel->value, QString(c.celsius).toFloat()) << c.item;
  }
}

// The same food gives a different figure for each sub-list kind: Poultry is 170/77 on the stove
// and 195/91 in the microwave.
TEST(ReferenceTable, FoodsTakeTheFigureOfTheOpenSubList) {
  const struct {
    const char* item;
    int16_t kind;
    const char* fahrenheit;
    const char* celsius;
  } cases[] = {
      {"Poultry", StoveFoods, "170", "77"},     {"Poultry", MicrowaveFoods, "195", "91"},
      {"Ground beef", StoveFoods, "155", "68"}, {"Ground beef", MicrowaveFoods, "180", "82"},
      {"Marlin", StoveFoods, "140", "60"},      {"Marlin", MicrowaveFoods, "165", "74"},
      {"Turkey", MicrowaveFoods, "195", "91"},  {"Beef (not Ground beef)", StoveFoods, "145", "63"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(presetFor(c.item, c.kind, FromFahrenheit)->entryText, c.fahrenheit) << c.item << c.kind;
    EXPECT_EQ(presetFor(c.item, c.kind, FromCelsius)->entryText, c.celsius) << c.item << c.kind;
  }
  // No sub-list opened yet: a food has no figure.
  EXPECT_FALSE(presetFor("Poultry", NoFoodList, FromFahrenheit));
}

TEST(ReferenceTable, FoodSubListsOpenWithTheirOwnLineFirst) {
  // Only the two cooking-method lines open a sub-list; every other line, food or not, gives
  // NoFoodList.
  EXPECT_EQ(foodListOpenedBy("Foods cooked in stove/oven"), StoveFoods);
  EXPECT_EQ(foodListOpenedBy("Foods cooked in microwave"), MicrowaveFoods);
  EXPECT_EQ(foodListOpenedBy("Poultry"), NoFoodList);
  EXPECT_EQ(foodListOpenedBy("Cadmium"), NoFoodList);

  const QStringList lines = foodListLines("Foods cooked in microwave");
  // 13 lines: the opening line itself, then the foods of that sub-list.
  ASSERT_EQ(lines.size(), 13);
  EXPECT_EQ(lines[0], "Foods cooked in microwave");
  EXPECT_EQ(lines[1], "Beef (not Ground beef)");
  EXPECT_EQ(lines[8], "Poultry");
  EXPECT_EQ(lines[12], "Turkey");
}

TEST(ReferenceTable, NothingForLinesWithoutFigureOrAnUnsetDirection) {
  // The opening line has no figure even while its own sub-list is open, and neither do the blank
  // line or a category name.
  EXPECT_FALSE(presetFor("Foods cooked in stove/oven", StoveFoods, FromFahrenheit));
  EXPECT_FALSE(presetFor(" ", NoFoodList, FromFahrenheit));
  EXPECT_FALSE(presetFor("Atmosphere", NoFoodList, FromFahrenheit));
  for (int16_t direction : {0, 3, -1}) EXPECT_FALSE(presetFor("Cadmium", NoFoodList, direction)) << direction;
}

// Every item of both tables is gathered; if removeDuplicates shrank the list, a name would be
// shared and a lookup by name alone would be ambiguous.
TEST(ReferenceTable, ItemNamesAreUniqueSoNoCategoryIsNeeded) {
  QStringList all;
  for (const ReferenceEntry& e : entries()) all << QString::fromUtf8(e.item);
  for (const FoodEntry& f : foods()) all << QString::fromUtf8(f.item);
  all.removeDuplicates();
  EXPECT_EQ(all.size(), int(entries().size() + foods().size()));
}

TEST(ReferenceTable, FiguresReachTheEntryBoxInTheLocalesOwnSigns) {
  const QLocale german(QLocale::German, QLocale::Germany);
  const auto mercury = presetFor("Mercury", NoFoodList, FromFahrenheit, german);
  // With a German locale the stored "-37.9" reaches the entry box as "-37,9", while value stays
  // the same number.
  EXPECT_EQ(mercury->entryText, "-37,9");
  EXPECT_FLOAT_EQ(mercury->value, -37.9f);
  EXPECT_EQ(presetFor("Freezer", NoFoodList, FromCelsius, german)->entryText, "-17,78");
}

TEST(ReferenceTable, DescriptionNamesBothInventors) {
  const QString text = scalesDescription();
  // Each name from scaleInventors() must appear in the description, along with two fixed phrases.
  for (const QString& name : scaleInventors()) EXPECT_TRUE(text.contains(name)) << name.toStdString();
  EXPECT_TRUE(text.contains("100 degrees"));
  EXPECT_TRUE(text.contains("air-saturated water"));
}

}  // namespace
