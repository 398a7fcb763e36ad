/*
 * Builds alarm settings from what the panel's boxes hold, keeping the typed texts and reading
 * their numbers in the given locale.
 */
#include "monitor/AlarmSettings.h"

#include <QLocale>

#include "shared/LeadingNumber.h"

AlarmSettings AlarmSettings::fromTexts(bool armed, const QString& minimum, const QString& maximum,
                                       bool celsius, const QString& delay, bool mailEnabled, int sound,
                                       const QLocale& locale) {
  AlarmSettings s;
  s.armed = armed;
  s.minimumText = minimum;
  s.maximumText = maximum;
  // An empty text leaves its limit absent rather than set, so an unfilled box sets no bound.
  if (!minimum.isEmpty()) s.limits.minimum = leadingNumber(minimum, locale, true);
  if (!maximum.isEmpty()) s.limits.maximum = leadingNumber(maximum, locale, true);
  s.celsius = celsius;
  // Unlike the limits, the delay is read even when its text is empty.
  s.delaySeconds = leadingNumber(delay, locale, true);
  s.mailEnabled = mailEnabled;
  s.sound = sound;
  return s;
}
