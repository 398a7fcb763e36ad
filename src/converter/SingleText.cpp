/*
 * Formats numbers for the thermometer without locale rules, so "." is the point. singleText rounds
 * a Single to seven significant digits and switches to an E-form outside 1E-05 to 1E+07.
 * fixedTwoText gives two-decimal fixed text, and the scale labels measure its length.
 */
#include "converter/SingleText.h"

#include <cmath>

#include "shared/DecimalDigits.h"

namespace converter {

namespace {

// Significant digits and decimal exponent of |value| rounded to `digits`
// significant digits: 1234.5 with 7 gives ("1234500", 3).
std::pair<QString, int> decimalDigits(double value, int digits) {
  // The 'e' form with digits-1 decimals holds exactly `digits` significant digits, e.g. 1234.5
  // with 15 gives "1.23450000000000e+03", and the text after 'e' is the exponent.
  const QString e = QString::number(std::fabs(value), 'e', digits - 1);
  const qsizetype ePos = e.indexOf(u'e');
  QString mantissa = e.left(ePos);
  mantissa.remove(u'.');
  return {mantissa, e.mid(ePos + 1).toInt()};
}

}  // namespace

QString singleText(float value) {
  if (value == 0.0f || !std::isfinite(value)) return value == 0.0f ? QStringLiteral("0") : QString();
  // Rounded from the Single's own shortest digits, as every displayed value is.
  const fmt::DecimalDigits shown = fmt::roundedToSignificant(fmt::shortestDigits(value), 7);
  const int exponent = shown.exponent;
  const QString sign = value < 0 ? QStringLiteral("-") : QString();
  const QString significant = QString::fromStdString(shown.digits);

  if (exponent >= 7 || exponent < -5) {
    QString mantissa = significant.left(1);
    if (significant.size() > 1) mantissa += u'.' + significant.mid(1);
    const QString power = QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    return sign + mantissa + u'E' + (exponent < 0 ? u'-' : u'+') + power;
  }
  // Values below 1 get one zero per step below -1, so exponent -2 with digits "5" gives ".05".
  if (exponent < 0) return sign + u'.' + QString(-exponent - 1, u'0') + significant;
  QString whole = significant.left(exponent + 1);
  if (whole.size() < exponent + 1) whole += QString(exponent + 1 - whole.size(), u'0');
  const QString fraction = significant.mid(exponent + 1);
  return sign + whole + (fraction.isEmpty() ? QString() : u'.' + fraction);
}

QString fixedTwoText(double value) {
  if (value == 0.0) return QStringLiteral("0.00");
  if (std::fabs(value) < 1e15) {
    const QString text = QString::number(value, 'f', 2);
    return text == QStringLiteral("-0.00") ? QStringLiteral("0.00") : text;
  }
  // Values of 1e15 and up are built from fifteen significant digits padded with zeros, so 1E20
  // gives "1", twenty zeros and ".00".
  const auto [digits, exponent] = decimalDigits(value, 15);
  QString whole = digits;
  if (whole.size() < exponent + 1) whole += QString(exponent + 1 - whole.size(), u'0');
  return (value < 0 ? QStringLiteral("-") : QString()) + whole + QStringLiteral(".00");
}

}  // namespace converter
