#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

#include "alarm/AlarmTexts.h"

class Clock;
struct ProgramState;

// The alarm settings and main-panel values the alarm logic reads afresh at every use.
class AlarmInputs {
 public:
  virtual ~AlarmInputs() = default;
  virtual bool armed() const = 0;         // "Enable" ticked
  virtual QString minText() const = 0;    // empty: no minimum
  virtual QString maxText() const = 0;    // empty: no maximum
  virtual int unitIndex() const = 0;      // 0 Celsius, anything else Fahrenheit
  virtual QString delayText() const = 0;  // seconds to wait
  virtual bool emailEnabled() const = 0;
  virtual QString mainFromText() const = 0;  // main panel value converted from
  virtual QString mainToText() const = 0;    // main panel converted value
  virtual bool mainFahrenheitInput() const = 0;
  virtual QString thermometerTitle() const = 0;
};

// What the alarm logic does to the alert box and the rest of the program.
class AlarmActions {
 public:
  virtual ~AlarmActions() = default;
  virtual void setAlertText(const QString& text) = 0;
  virtual void setAlertStamp(const QString& stamp) = 0;
  virtual void setAlertCaption(const QString& caption) = 0;
  // Sizes, shows and focuses the box; false when it cannot be shown because
  // the settings panel is up modally.
  virtual bool showAlert() = 0;
  virtual void hideAlert() = 0;  // hidden and back to an ordinary window
  virtual void makeAlertNormal() = 0;
  virtual void startFlashing() = 0;
  virtual void stopFlashing() = 0;
  virtual bool soundPlaying() const = 0;  // the play button's caption reads "Stop"
  virtual void pressCmndPlay() = 0;
  virtual void sendMail() = 0;  // sends MailBody
  virtual void unloadProgram() = 0;
  virtual void unloadAlertBox() = 0;
};

// Decides when the temperature is out of range, counts the delay, raises and
// ends the alert, and composes its texts. Flags live in ProgramState.
class AlarmStateMachine : public QObject {
  Q_OBJECT
 public:
  AlarmStateMachine(ProgramState& state, const Clock& clock, const AlarmInputs& inputs, AlarmActions& actions,
                    QObject* parent = nullptr);

  // Threshold evaluation, after each new reading.
  void CmndVal();
  // One tick of the delay timer.
  void delayTick();
  // After each block of alarm sound: the next block or the end of the alert.
  void DecideIfLoop();

  // The one-second delay timer.
  QTimer& Timer1() { return timer1_; }
  const QDateTime& ExceedStart() const { return exceedStart_; }
  int32_t ElapsedSecs() const { return elapsedSecs_; }

  // The current temperature in the threshold unit, from the main panel.
  double thresholdUnitTemperature() const;
  bool outOfRange(double temperature) const;

 private:
  void endAlert();
  void startDelayTimer();
  alarmtext::Direction raiseDirection() const;

  ProgramState& state_;
  const Clock& clock_;
  const AlarmInputs& in_;
  AlarmActions& act_;
  QTimer timer1_;
  QDateTime exceedStart_;
  int32_t elapsedSecs_ = 0;
  bool unloadPressed_ = false;
};
