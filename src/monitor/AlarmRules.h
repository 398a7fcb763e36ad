#pragma once
// AlarmRules: the alarm's rules on numbers, and what they do to the alert box (AlarmActions).

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "alarm/AlarmTexts.h"
#include "monitor/AlarmSettings.h"
#include "monitor/AlertMailer.h"
#include "monitor/Reading.h"

class Clock;
struct ProgramState;

// What the alarm's rules do to the alert box and the rest of the program.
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
  // A block of alarm sound; a view without sound ignores both. The view tells
  // the rules when its block ends (soundBlockEnded), which may come before
  // the rules' own pace.
  virtual void startSound() = 0;
  virtual void stopSound() = 0;
  virtual void unloadProgram() = 0;
  virtual void unloadAlertBox() = 0;
};

// The alarm's rules on numbers: when the shown temperature is out of range,
// the delay, raising and ending the alert, dismissal, and the texts of the
// alert and its e-mails. Its settings are values the panels or the service
// set; its flags live in ProgramState.
class AlarmRules : public QObject {
  Q_OBJECT
 public:
  AlarmRules(ProgramState& state, const Clock& clock, AlarmActions& actions, QObject* parent = nullptr);

  void setSettings(const AlarmSettings& settings) { settings_ = settings; }
  const AlarmSettings& settings() const { return settings_; }
  void setArmed(bool armed) { settings_.armed = armed; }
  // The thermometer's title, for the alert box's caption.
  void setTitle(const QString& title) { title_ = title; }

  // Threshold evaluation after each reading, with the reading shown last; it
  // is skipped while no good reading has been shown.
  void CmndVal(const std::optional<Reading>& shown);
  // Sends MailBody as an alert e-mail, titled with the thermometer's title.
  void CmdSendMail();
  AlertMailer& mailer() { return mailer_; }
  const QString& title() const { return title_; }

  // A long alert stops by itself: more than 5000 flashing ticks with the sound
  // still going dismiss it, before the next evaluation.
  void autoSwitchOff();
  // One tick of the delay timer.
  void delayTick();
  // After each block of alarm sound: the next block or the end of the alert.
  void DecideIfLoop();

  // The alert's sound goes in blocks of this length, paced by the rules' own
  // timer, so an alert runs the same with a sound player or without one.
  void setBlockLength(int ms) { blockTimer_.setInterval(ms); }
  int blockLength() const { return blockTimer_.interval(); }
  // A block of sound is under way (the play button reads "Stop").
  bool sounding() const { return sounding_; }
  // The block in progress has ended: by its length, or the view's sound ended first.
  void soundBlockEnded();
  // At program end: nothing runs any more.
  void stop();

  // The one-second delay timer.
  QTimer& Timer1() { return timer1_; }
  const QDateTime& ExceedStart() const { return exceedStart_; }
  int32_t ElapsedSecs() const { return elapsedSecs_; }

  // The alert box's text while it flashes with both limits set: the side the
  // last evaluated temperature is on, nothing when inside.
  std::optional<QString> flashingText() const;

 signals:
  // A block of sound has ended and the rules have decided what follows.
  void blockEnded();

 private:
  void endAlert();
  void startBlock();
  void stopBlock();
  void startDelayTimer();
  alarmtext::Direction raiseDirection() const;
  int unitIndex() const { return settings_.celsius ? 0 : 1; }
  // Out of range; while an episode is under way, also not yet back inside by the hysteresis.
  bool stillOut(double t) const;

  ProgramState& state_;
  const Clock& clock_;
  AlarmActions& act_;
  AlarmSettings settings_;
  QString title_;
  AlertMailer mailer_;
  QTimer timer1_;
  QTimer blockTimer_;
  bool sounding_ = false;
  QDateTime exceedStart_;
  int32_t elapsedSecs_ = 0;
  bool unloadPressed_ = false;
};
