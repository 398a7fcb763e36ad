/*
 * Chooses the scale a temperature is drawn on and builds what is painted on it. scaleParametersFor
 * picks one of four one-decade kinds and its digit count or leading decimal zeros. mercuryTopFor
 * and valueAtHeight map between value and height. thermometerScale makes ten labels per side, the
 * right ones converted by convertWide. Labels are placed further left as their text grows, and
 * numbers too wide for the picture are shortened to an E-form.
 */
#include "converter/ThermometerScale.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "converter/SingleText.h"
#include "shared/Formatting.h"

namespace converter {

namespace {

double powerOfTen(int exponent) { return std::pow(10.0, exponent); }

// The plain text of a Single with the locale's decimal separator.
QString singleLabel(double value) {
  // Going through float makes the label show the Single's own digits, e.g. 0.3 as "0.3"; the point
  // then follows the system locale.
  QString text = singleText(float(value));
  return text.replace(u'.', QLocale().decimalPoint());
}

// Position of the decimal point counted from 1, as the shortened E-forms use it.
int pointPosition(const QString& fixed) { return int(fixed.indexOf(u'.')) + 1; }

// Left labels of the positive integer scale.
ScaleLabel positiveIntegerLeft(double value, double y) {
  // The fixed text's length sets x: 100 gives "100.00", six characters, so -0.5. Past nine
  // characters the label is a one-digit E-form: 1E7 gives "10000000.00", point position 9, so
  // "1.0E7".
  const QString s = fixedTwoText(value);
  if (s.size() > 9)
    return {-0.65, y, s.left(1) + QStringLiteral(".0E") + QString::number(pointPosition(s) - 2)};
  double x = -1.0;
  switch (s.size()) {
    case 4:
      x = -0.3;
      break;
    case 5:
      x = -0.4;
      break;
    case 6:
      x = -0.5;
      break;
    case 7:
      x = -0.65;
      break;
    case 8:
      x = -0.75;
      break;
    case 9:
      x = -0.85;
      break;
    default:
      break;
  }
  return {x, y, fmt::grouped(value, 0)};
}

// Left labels of the negative integer scale.
ScaleLabel negativeIntegerLeft(double value, double y) {
  // The sign counts in the length, and the E-form keeps the sign but skips it for the digit and
  // the point position, so -1E7 ("-10000000.00") gives "-1.0E7".
  const QString s = fixedTwoText(value);
  if (s.size() > 9)
    return {
        -0.7, y,
        QStringLiteral("-") + s.mid(1, 1) + QStringLiteral(".0E") + QString::number(pointPosition(s) - 3)};
  double x = -1.0;
  switch (s.size()) {
    case 4:
      x = -0.32;
      break;
    case 5:
      x = -0.36;
      break;
    case 6:
      x = -0.48;
      break;
    case 7:
      x = -0.58;
      break;
    case 8:
      x = -0.72;
      break;
    case 9:
      x = -0.8;
      break;
    default:
      break;
  }
  return {x, y, fmt::grouped(value, 0)};
}

// Right labels of the integer scales: one decimal, or a three-digit mantissa
// with its power of ten when the number is too wide for the picture.
ScaleLabel integerRight(double converted, double y) {
  // Past eight characters the converted value becomes a three-digit mantissa with its digits cut,
  // not rounded: 212000000 gives point position 10, so "2.12E8".
  const QString s = fixedTwoText(converted);
  if (s.size() > 8) {
    const bool negative = s.startsWith(u'-');
    const QString digits = negative ? s.mid(1) : s;
    return {geometry::rightLabelX, y,
            (negative ? QStringLiteral("-") : QString()) + digits.left(1) + u'.' + digits.mid(1, 2) + u'E' +
                QString::number(pointPosition(digits) - 2)};
  }
  return {geometry::rightLabelX, y, fmt::grouped(converted, 1)};
}

double decimalLabelX(int16_t zeros) {
  switch (zeros) {
    case 0:
      return -0.48;
    case 1:
      return -0.58;
    case 2:
      return -0.69;
    case 3:
      return -0.79;
    default:
      return -0.9;
  }
}

// Left labels of the decimal scales; step is the tick number 0..10.
ScaleLabel decimalLeft(double value, int step, int16_t zeros, bool negative, double y) {
  // From five zeros on, the label is built from the tick number: step 3 with five zeros is the
  // value 0.3/10^5, shown as "3.0E-6".
  if (zeros >= 5)
    return {-0.73, y,
            (negative ? QStringLiteral("-") : QString()) + QString::number(step) + QStringLiteral(".0E-") +
                QString::number(zeros + 1)};
  return {decimalLabelX(zeros), y, singleLabel(value)};
}

ScaleLabel decimalRight(double converted, double y) {
  return {geometry::rightLabelX, y, fmt::grouped(converted, 4)};
}

}  // namespace

// A NaN fails every comparison and gets NegativeDecimal.
ScaleRange scaleRangeFor(float value) {
  if (value >= 1.0f) return ScaleRange::PositiveInteger;
  if (value >= 0.0f) return ScaleRange::PositiveDecimal;
  if (value <= -1.0f) return ScaleRange::NegativeInteger;
  return ScaleRange::NegativeDecimal;
}

bool isIntegerRange(ScaleRange range) {
  return range == ScaleRange::PositiveInteger || range == ScaleRange::NegativeInteger;
}

int16_t scaleDigitsFor(float value) {
  // Taking floor before fabs makes -150.5 count as 151; the 'f' form with no decimals keeps large
  // values out of the exponent form.
  const double whole = std::fabs(std::floor(double(value)));
  return int16_t(QString::number(whole, 'f', 0).size());
}

int16_t decimalZerosFor(float value) {
  // The zeros are counted on singleText, so 0.05 (".05") gives 1, 0.005 gives 2 and 0.5 gives 0.
  const QString text = singleText(value);
  const qsizetype point = text.indexOf(u'.');
  if (point < 0) return 0;
  int16_t zeros = 0;
  for (qsizetype i = point + 1; i < text.size() && text[i] == u'0'; ++i) ++zeros;
  return zeros;
}

// Only the field that the kind reads is set, and the other stays 0.
ScaleParameters scaleParametersFor(float value) {
  ScaleParameters scale;
  scale.range = scaleRangeFor(value);
  if (isIntegerRange(scale.range))
    scale.scaleDigits = scaleDigitsFor(value);
  else
    scale.decimalZeros = decimalZerosFor(value);
  return scale;
}

float mercuryTopFor(const ScaleParameters& scale, float value) {
  const double v = value;
  // The value becomes a share of the decade, negated because up is negative: 50 with two digits
  // gives -0.5. The negative kinds add 1, so -30 gives -0.7.
  switch (scale.range) {
    case ScaleRange::PositiveInteger:
      return float(-v / powerOfTen(scale.scaleDigits));
    case ScaleRange::PositiveDecimal:
      return float(-v * powerOfTen(scale.decimalZeros));
    case ScaleRange::NegativeDecimal:
      return float(-(v * powerOfTen(scale.decimalZeros) + 1.0));
    case ScaleRange::NegativeInteger:
      return float(-(v / powerOfTen(scale.scaleDigits) + 1.0));
  }
  return 0.0f;
}

std::optional<float> valueAtHeight(const ScaleParameters& scale, float y) {
  const double h = y;
  double value = 0.0;
  switch (scale.range) {
    case ScaleRange::PositiveInteger:
      value = -h * powerOfTen(scale.scaleDigits);
      break;
    case ScaleRange::PositiveDecimal:
      value = -h / powerOfTen(scale.decimalZeros);
      break;
    case ScaleRange::NegativeDecimal:
      value = -(1.0 + h) / powerOfTen(scale.decimalZeros);
      break;
    case ScaleRange::NegativeInteger:
      value = -(1.0 + h) * powerOfTen(scale.scaleDigits);
      break;
  }
  // With many scale digits the value can pass a Single's range; such heights give nothing instead
  // of an infinity.
  if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
    return std::nullopt;
  return float(value);
}

ThermometerScale thermometerScale(Direction direction, const ScaleParameters& scale, float mercuryTop) {
  ThermometerScale result;
  result.mercuryTop = mercuryTop;
  result.left.reserve(10);
  result.right.reserve(10);
  const double span10 = powerOfTen(scale.scaleDigits);
  const double spanDecimal = powerOfTen(scale.decimalZeros);

  switch (scale.range) {
    case ScaleRange::PositiveInteger:
      for (int i = 1; i <= 10; ++i) {
        // Tick i sits at -i/10, raised by labelRaise, and holds i tenths of the decade; the 0 at
        // the bottom gets no label.
        const double y = -(i / 10.0) - geometry::labelRaise;
        const double value = span10 * i / 10.0;
        result.left.append(positiveIntegerLeft(value, y));
        result.right.append(integerRight(convertWide(direction, value), y));
      }
      break;
    case ScaleRange::NegativeInteger:
      // The tick counter steps by 0.1 in Single precision; ten steps overshoot
      // 1, so the bottom tick is never reached and carries no label.
      for (float t = 0.0f; t <= 1.0f; t += 0.1f) {
        if (t == 1.0f) continue;
        const double y = -(1.0 - double(t)) - geometry::labelRaise;
        const double value = -double(t) * span10;
        result.left.append(negativeIntegerLeft(value, y));
        result.right.append(integerRight(convertWide(direction, value), y));
      }
      break;
    case ScaleRange::PositiveDecimal:
      for (int i = 1; i <= 10; ++i) {
        const double y = -(i / 10.0) - geometry::labelRaise;
        const double value = (i / 10.0) / spanDecimal;
        result.left.append(decimalLeft(value, i, scale.decimalZeros, false, y));
        // The value is rounded to a Single before converting, so the right label converts the
        // number the left one shows.
        result.right.append(decimalRight(convertWide(direction, double(float(value))), y));
      }
      break;
    case ScaleRange::NegativeDecimal:
      // The labels run from 0 at the top down to nine tenths of the negative decade at -0.1; the
      // bottom end has no label.
      for (int i = 0; i <= 9; ++i) {
        const double y = -(1.0 - i / 10.0) - geometry::labelRaise;
        const double value = -(i / 10.0) / spanDecimal;
        result.left.append(decimalLeft(value, i, scale.decimalZeros, true, y));
        result.right.append(decimalRight(convertWide(direction, double(float(value))), y));
      }
      break;
  }
  return result;
}

}  // namespace converter
