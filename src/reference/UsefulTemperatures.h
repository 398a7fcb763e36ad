#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "reference/ReferenceTable.h"

// The rules of the Useful Temperatures window over the reference table, in
// plain values: what each list shows and what choosing a line gives.
namespace reference {

QStringList categoryNames();

// The category that shows the description of the scales instead of items.
bool showsDescription(const QString& category);

// The item lines of a category in the table's order; none for the description
// category or an unknown name.
QStringList itemsOf(const QString& category);

// The food sub-list an item line opens (also its own first line when showing).
FoodList foodListOpenedBy(const QString& item);

// The lines of an opened sub-list: the chosen line's own text, then the foods.
QStringList foodListLines(const QString& opener);

struct Preset {
  QString entryText;  // the figure as the entry box takes it in `locale`
  float value;        // the figure as a Single, for CurrentTemp
  bool fahrenheit;    // converts from Fahrenheit (else from Celsius)
};

// The figure an item line gives in a conversion direction (1 from Fahrenheit,
// 2 from Celsius): a food's from the sub-list `foodListKind` names. Nothing for
// any other direction, a line without a figure, or a food with no sub-list open.
std::optional<Preset> presetFor(const QString& item, int16_t foodListKind, int16_t convertDirection,
                                const QLocale& locale = QLocale());

// The paragraph shown for the description category, and the names in it that
// are coloured.
QString scalesDescription();
QStringList scaleInventors();

}  // namespace reference
