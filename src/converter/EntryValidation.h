#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "converter/Conversion.h"

namespace converter {

// The numeric test applied to the entry box, in the rules of `locale`: blanks
// around the number, one sign in front or at the end, digits with the locale's
// digit grouping, one decimal separator and an optional exponent. "1 2",
// "1..2", "abc" and "" are not numeric; "12-" is.
bool isNumeric(QStringView text, const QLocale& locale = QLocale());

// The value of a numeric text when it fits a Single, else nothing.
std::optional<float> numericValue(QStringView text, const QLocale& locale = QLocale());

// The value the converter accepts from the entry box: a numeric text without a
// trailing minus, whose value and whose conversion both fit a Single.
std::optional<float> acceptedEntry(QStringView text, Direction direction, const QLocale& locale = QLocale());

// Characters the entry box lets through: digits, space, "-", "." (and the
// locale's own decimal separator) and Backspace.
bool isEntryKey(QChar key, const QLocale& locale = QLocale());

// The refusal shown for an unusable entry, and its title by direction.
QString invalidEntryMessage();
QString invalidEntryTitle(Direction direction);

// "1" to "4" give that many decimal places; any other text gives nothing.
std::optional<int16_t> decimalPlacesFromText(QStringView text);

}  // namespace converter
