#include "logging/LogFields.h"

#include <QStringList>

#include "shared/Formatting.h"
#include "shared/LeadingNumber.h"

namespace {
const QString degree = QStringLiteral("\u00B0");

QString withUnit(const QString& value, bool fahrenheit) {
  return value + degree + (fahrenheit ? u'F' : u'C');
}
}  // namespace

QString LogTemp1(const LogInputs& in) { return withUnit(in.fromText, in.fahrenheitInput); }

QString LogTemp2(const LogInputs& in) { return withUnit(in.toText, !in.fahrenheitInput); }

QString LogAboveOrBelow(const LogInputs& in) {
  // The converter shows one value in each unit; compare the one in the thresholds' unit.
  const bool celsiusIsTo = in.fahrenheitInput;
  const QString& shown = in.thresholdsInCelsius ? (celsiusIsTo ? in.toText : in.fromText)
                                                : (celsiusIsTo ? in.fromText : in.toText);
  const double t = leadingNumber(shown);

  if (!in.alertEnabled) return {};
  const bool hasMin = !in.minText.isEmpty();
  const bool hasMax = !in.maxText.isEmpty();

  QString result;
  if (hasMin && t < leadingNumber(in.minText))
    result = QStringLiteral("Below_") + in.minText;
  else if (hasMax && t > leadingNumber(in.maxText))
    result = QStringLiteral("Above_") + in.maxText;
  if (result.isEmpty()) return result;
  return withUnit(result, !in.thresholdsInCelsius);
}

QString LogAlarmState(const LogInputs& in) {
  return in.alertActive == 1 ? QStringLiteral("Alarm") : QString();
}

QString LogNoAdviseState(const LogInputs& in) {
  return in.alertDismissed ? QStringLiteral("Turned_off_Alarm") : QString();
}

QString logLine(const LogInputs& in, const QDateTime& now) {
  const QStringList fields{
      fmt::shortDate(now.date()), fmt::timeStamp(now.time()), LogTemp1(in),        LogTemp2(in),
      LogAboveOrBelow(in),        LogAlarmState(in),          LogNoAdviseState(in)};
  return fields.join(u'\t') + QStringLiteral("\r\n");
}
