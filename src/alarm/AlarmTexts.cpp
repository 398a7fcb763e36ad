/*
 * Builds the alarm's user-facing texts: the alert box line and the bodies of the alarm and
 * return-to-normal e-mails. Each text joins a direction phrase, the threshold text exactly as
 * given, the kDegree mark and the letter from unitLetter. Only the mail bodies start with the
 * fixed kFirstLines header.
 */
#include "alarm/AlarmTexts.h"

namespace alarmtext {

namespace {
const QString kDegree = QStringLiteral("\u00B0");
const QString kFirstLines = QStringLiteral("This is an auto-generated notification from Ostrela.\r\n\r\n");
}  // namespace

// Any index other than 0 gives "F", including -1, which is what a typed unit text produces.
QString unitLetter(int unitIndex) { return unitIndex == 0 ? QStringLiteral("C") : QStringLiteral("F"); }

QString alertText(Direction direction, const QString& threshold, int unitIndex) {
  // Direction::None falls through to the Below wording. Example: Above, "30", unit 0 gives "Above
  // 30", then kDegree, then "C".
  const QString word = direction == Direction::Above ? QStringLiteral("Above ") : QStringLiteral("Below ");
  return word + threshold + kDegree + unitLetter(unitIndex);
}

QString alarmMailBody(Direction direction, const QString& threshold, int unitIndex) {
  const QString line = direction == Direction::Above ? QStringLiteral("Temperature has risen above ")
                                                     : QStringLiteral("Temperature has fallen below ");
  return kFirstLines + line + threshold + kDegree + unitLetter(unitIndex);
}

QString returnMailBody(Direction direction, const QString& threshold, int unitIndex) {
  const QString line =
      direction == Direction::Above
          ? QStringLiteral("Temperature no longer exceeds threshold - has returned to above ")
          : QStringLiteral("Temperature no longer exceeds threshold - has returned to below ");
  return kFirstLines + line + threshold + kDegree + unitLetter(unitIndex);
}

}  // namespace alarmtext
