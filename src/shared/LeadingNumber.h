#pragma once

#include <QStringView>

// The value of the number a text begins with: optional blanks, an optional
// sign, digits and one decimal point, up to the first other character.
// A text without such a number gives 0 ("12-" gives 12, "abc" gives 0).
double leadingNumber(QStringView text);
