#pragma once

#include <QString>

// The texts the alarm composes: the alert box text and the e-mail bodies.
namespace alarmtext {

enum class Direction { None, Below, Above };

// "C" for list index 0 of the threshold unit, "F" for anything else.
QString unitLetter(int unitIndex);

// "Below 10°C" / "Above 30°C"; the threshold text is used as typed.
QString alertText(Direction direction, const QString& threshold, int unitIndex);

// Alarm e-mail: "Temperature has fallen below ..." / "Temperature has risen above ...".
QString alarmMailBody(Direction direction, const QString& threshold, int unitIndex);

// Return-to-normal e-mail: Above means back above the minimum, Below back below the maximum.
QString returnMailBody(Direction direction, const QString& threshold, int unitIndex);

}  // namespace alarmtext
