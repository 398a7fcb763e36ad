#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

#include "shared/Thresholds.h"

// What one log line is made of: the reading as shown and the alarm's settings and flags.
struct LogInputs {
  QString fromText;              // the converter's 'From' value as shown
  QString toText;                // the converter's 'To' value as shown
  bool fahrenheitInput = false;  // converting Fahrenheit to Celsius
  // The shown value in the thresholds' unit, rounded as shown; nothing when
  // no reading has been shown.
  std::optional<double> thresholdUnitValue;
  bool alertEnabled = false;        // alert on exceeding a threshold is ticked
  Thresholds limits;                // the thresholds' values
  QString minText;                  // minimum threshold as typed
  QString maxText;                  // maximum threshold as typed
  bool thresholdsInCelsius = true;  // threshold unit is °C (else °F)
  int16_t alertActive = 0;          // 1 while an alert is in force
  bool alertDismissed = false;      // the alert was turned off
};

// 'From' value with its unit, e.g. "35°C".
QString LogTemp1(const LogInputs& in);

// 'To' value with its unit, e.g. "95°F".
QString LogTemp2(const LogInputs& in);

// "Above_<max>°<unit>", "Below_<min>°<unit>" or empty when the reading is in
// range or no threshold applies. A reading equal to a threshold is in range.
QString LogAboveOrBelow(const LogInputs& in);

// "Alarm" while an alert is in force, else empty.
QString LogAlarmState(const LogInputs& in);

// "Turned_off_Alarm" once the alert was dismissed, else empty.
QString LogNoAdviseState(const LogInputs& in);

// The seven fields of one line separated by single tabs, with CR LF at the end:
// short date, "hh:mm:ss", the two values, threshold, alarm, dismissal.
QString logLine(const LogInputs& in, const QDateTime& now);
