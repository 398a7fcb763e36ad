/*
 * Builds one tab-separated log line from LogInputs: each Log* function yields one field, empty
 * when it does not apply, and logLine joins all seven, so empty fields still keep their tabs.
 */
#include "logging/LogFields.h"

#include <QStringList>

#include "shared/Formatting.h"

namespace {
const QString degree = QStringLiteral("\u00B0");

QString withUnit(const QString& value, bool fahrenheit) {
  return value + degree + (fahrenheit ? u'F' : u'C');
}
}  // namespace

QString LogTemp1(const LogInputs& in) { return withUnit(in.fromText, in.fahrenheitInput); }

// The 'To' value is in the other unit from the 'From' value.
QString LogTemp2(const LogInputs& in) { return withUnit(in.toText, !in.fahrenheitInput); }

QString LogAboveOrBelow(const LogInputs& in) {
  if (!in.alertEnabled || !in.thresholdUnitValue) return {};
  switch (in.limits.side(*in.thresholdUnitValue)) {
    case Thresholds::Side::Below:
      // The letter follows the thresholds' unit, not the converter's: thresholds in °F give
      // Below_<min>°F.
      return withUnit(QStringLiteral("Below_") + in.minText, !in.thresholdsInCelsius);
    case Thresholds::Side::Above:
      return withUnit(QStringLiteral("Above_") + in.maxText, !in.thresholdsInCelsius);
    case Thresholds::Side::Inside:
      break;
  }
  return {};
}

QString LogAlarmState(const LogInputs& in) {
  // Only exactly 1 counts; any other nonzero value leaves the field empty.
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
