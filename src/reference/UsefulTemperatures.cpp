/*
 * Answers the Useful Temperatures window from the fixed tables: it gives the category and item
 * lists as QStrings, tells which item opens a food sub-list, and builds the preset for a picked
 * line. Every lookup is a linear scan that converts each table string and compares it exactly,
 * with case and spaces counting. presetFor needs the conversion direction and the stored sub-list
 * kind from the caller. It returns both the text for the entry box in the user's locale and the
 * value parsed in the C locale.
 */
#include "reference/UsefulTemperatures.h"

#include <algorithm>

namespace reference {

namespace {

// A new QString is made on every call, so the repeated scans convert each row again. The texts are
// short, and the tables hold about a hundred rows.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

const ReferenceEntry* findEntry(const QString& item) {
  const auto rows = entries();
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&](const ReferenceEntry& e) { return text(e.item) == item; });
  return it == rows.end() ? nullptr : &*it;
}

const FoodEntry* findFood(const QString& item) {
  const auto rows = foods();
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&](const FoodEntry& f) { return text(f.item) == item; });
  return it == rows.end() ? nullptr : &*it;
}

// The table writes a "." decimal point; the entry box reads the locale's, so
// 62.6 stays 62.6 (and does not become 626) where the decimal point is a comma.
QString forEntry(QString figure, const QLocale& locale) {
  return figure.replace(u'.', locale.decimalPoint());
}

}  // namespace

QStringList categoryNames() {
  QStringList names;
  for (const char* name : categories()) names << text(name);
  return names;
}

bool showsDescription(const QString& category) { return category == text(AboutCategory); }

QStringList itemsOf(const QString& category) {
  QStringList items;
  for (const ReferenceEntry& e : entries())
    if (text(e.category) == category) items << text(e.item);
  return items;
}

FoodList foodListOpenedBy(const QString& item) {
  const ReferenceEntry* e = findEntry(item);
  return e ? e->opens : NoFoodList;
}

QStringList foodListLines(const QString& opener) {
  // The opener stays as the first line. Picking it again is found among the entries and reloads
  // the same sub-list. Either opener yields 13 lines: itself plus the twelve foods.
  QStringList lines{opener};
  for (const FoodEntry& f : foods()) lines << text(f.item);
  return lines;
}

std::optional<Preset> presetFor(const QString& item, int16_t foodListKind, int16_t convertDirection,
                                const QLocale& locale) {
  // Only 1 (Fahrenheit) and 2 (Celsius) give a preset; any other direction returns nothing.
  if (convertDirection != 1 && convertDirection != 2) return std::nullopt;
  const bool fahrenheit = convertDirection == 1;

  const char* figure = nullptr;
  // Foods are checked first. A food picked while the sub-list kind is NoFoodList finds no figure
  // and yields no preset.
  if (const FoodEntry* f = findFood(item)) {
    if (foodListKind == StoveFoods)
      figure = fahrenheit ? f->stoveFahrenheit : f->stoveCelsius;
    else if (foodListKind == MicrowaveFoods)
      figure = fahrenheit ? f->microwaveFahrenheit : f->microwaveCelsius;
  } else if (const ReferenceEntry* e = findEntry(item)) {
    figure = fahrenheit ? e->fahrenheit : e->celsius;
  }
  if (!figure) return std::nullopt;

  const QString written = text(figure);
  // The entry text gets the locale's decimal point, while the value is parsed from the table text
  // in the C locale. For example, "-17.78" becomes "-17,78" in a comma locale, and the value is
  // -17.78 either way.
  return Preset{forEntry(written, locale), QLocale::c().toFloat(written), fahrenheit};
}

QString scalesDescription() {
  return QStringLiteral(
      "The Fahrenheit scale is named after the physicist Daniel Gabriel Fahrenheit, who based it on the "
      "temperature of the human body: at first this stood at 100 degrees on his scale, and it has since "
      "been adjusted to slightly less. The Celsius scale, named after the astronomer Anders Celsius, "
      "assigns 0 degrees to the freezing point of air-saturated water and 100 degrees to the boiling "
      "point of water at a pressure of one atmosphere.");
}

QStringList scaleInventors() {
  return {QStringLiteral("Daniel Gabriel Fahrenheit"), QStringLiteral("Anders Celsius")};
}

}  // namespace reference
