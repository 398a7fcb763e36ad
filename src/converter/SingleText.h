#pragma once

#include <QString>

namespace converter {

// The plain text form of a Single: up to seven significant
// digits, no leading zero before the decimal point (".05", "-.5"), no
// trailing zeros, "." as the decimal point, and the exponent form ("1E+07",
// "1.5E-06") from 1E+07 up and below 1E-05.
QString singleText(float value);

// Fixed-point text with two decimals, no digit grouping and "." as the
// decimal point; beyond fifteen significant digits the rest are zeros
// (1E20 gives "100000000000000000000.00"). Its length and the position of
// the point decide how scale labels are placed and shortened.
QString fixedTwoText(double value);

}  // namespace converter
