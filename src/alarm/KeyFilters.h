#pragma once

#include <QChar>
#include <QObject>
#include <QString>

// Which typed characters the threshold and delay boxes take. Backspace,
// Escape and Enter always pass; the rule looks at the box's whole text, not
// at the caret.
namespace keyrules {
bool thresholdAccepts(const QString& currentText, QChar typed);
bool delayAccepts(QChar typed);
}  // namespace keyrules

// Swallows the key presses a box's rule rejects. Keys that type nothing
// (arrows, Delete, Tab) pass untouched.
class TypedKeyFilter : public QObject {
  Q_OBJECT
 public:
  enum class Rule { Threshold, Delay };
  TypedKeyFilter(Rule rule, QObject* parent) : QObject(parent), rule_(rule) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Rule rule_;
};
