#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

// Which typed characters the threshold and delay boxes take. Backspace,
// Escape and Enter always pass; the rule looks at the box's whole text, not
// at the caret. Anything else, the paste key (22) among it, is swallowed.
namespace keyrules {
// The decimal mark is "." or the locale's own; digits of the locale's script count as digits.
bool thresholdAccepts(const QString& currentText, QChar typed, const QLocale& locale = QLocale());
bool delayAccepts(QChar typed);
}  // namespace keyrules
