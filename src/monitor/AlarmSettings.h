#pragma once
// AlarmSettings: the alarm's settings as values.

#include <QLocale>
#include <QString>
#include <optional>

#include "shared/Thresholds.h"

// The alarm's settings as values: what the Alarm Settings panel edits and the
// service reads from its configuration. The typed texts are kept only to be
// shown back in the alert texts, the e-mails and the log.
struct AlarmSettings {
  bool armed = false;
  QString minimumText;      // as typed; empty: no minimum
  QString maximumText;      // as typed; empty: no maximum
  Thresholds limits;        // the texts' values, absent where a text is empty
  bool celsius = true;      // the unit of both limits; only the first list entry means Celsius
  double delaySeconds = 0;  // whole seconds as typed; a pasted fraction waits for the next whole second
  bool mailEnabled = false;
  int sound = 0;  // index into the alarm sounds; -1 when none is chosen
  // An alert ends only once the temperature is this far back inside the
  // limit (the limits' unit), so a reading hovering at a limit raises one
  // alert, not one every few readings. 0 on the desktop.
  double hysteresis = 0.0;

  QChar unitLetter() const { return celsius ? u'C' : u'F'; }
  bool operator==(const AlarmSettings&) const = default;

  // Limits from typed texts, read in the locale they were typed in ("." or
  // the locale's decimal mark); a text without a number counts as 0.
  static AlarmSettings fromTexts(bool armed, const QString& minimum, const QString& maximum, bool celsius,
                                 const QString& delay, bool mailEnabled, int sound = 0,
                                 const QLocale& locale = QLocale());
};
