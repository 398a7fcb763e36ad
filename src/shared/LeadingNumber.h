#pragma once

#include <QLocale>
#include <QStringView>

// The one reader of numbers as this program shows them or a user types them.
//
// The value of the number a text begins with: optional blanks, an optional
// sign, digits and one decimal mark, up to the first other character. A text
// without such a number gives 0 ("12-" gives 12, "abc" gives 0).
//
// The decimal mark is the locale's ("21,5" is 21.5 in de_DE, "21٫5" in
// ar_EG); a "." then ends the number, as it is no mark of that locale. Typed
// thresholds also take "." (alsoPoint): whichever mark comes first counts.
// Digits of any script and the locale's minus sign are read too, so what a
// user types in Arabic or Persian counts.
double leadingNumber(QStringView text, const QLocale& locale, bool alsoPoint = false);

// The same in the C locale: only "." marks the decimals.
double leadingNumber(QStringView text);

// True when the text starts with a number as above (after blanks).
bool startsWithNumber(QStringView text, const QLocale& locale, bool alsoPoint = false);
