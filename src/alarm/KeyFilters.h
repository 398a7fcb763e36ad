#pragma once

#include <QChar>
#include <QString>

// Which typed characters the threshold and delay boxes take. Backspace,
// Escape and Enter always pass; the rule looks at the box's whole text, not
// at the caret. Anything else, the paste key (22) among it, is swallowed.
namespace keyrules {
bool thresholdAccepts(const QString& currentText, QChar typed);
bool delayAccepts(QChar typed);
}  // namespace keyrules
