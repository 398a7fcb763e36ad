#pragma once
// AlarmRules: the alarm's rules on numbers and the state they keep, announced as signals.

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

// Where one sensor's alarm stands. Only its rules write it.
struct AlarmState {
  double evaluated = 0.0;      // the temperature last evaluated, in the limits' unit, rounded as shown
  bool exceedStarted = false;  // an out-of-range episode has begun
  bool raised = false;         // the alert was raised in this episode
  bool alertActive = false;    // an alert is in force
  bool dismissed = false;      // no new alert until back in range
  bool mailSent = false;       // an alarm e-mail went out in this episode
  int32_t flashTicks = 0;      // flashing ticks since the raise
  QString mailBody;            // body of the next alert e-mail
  bool exitPending = false;    // the program is to end once the alert's sound block ends
};

// The alarm's rules on numbers: when the shown temperature is out of range,
// the delay, raising and ending the alert, dismissal, and the texts of the
// alert and its e-mails. Its settings are values the panels or the service
// set; what it does to an alert box it announces, for any face to follow.
class AlarmRules : public QObject {
  Q_OBJECT
 public:
  explicit AlarmRules(const Clock& clock, QObject* parent = nullptr);

  void setSettings(const AlarmSettings& settings) { settings_ = settings; }
  const AlarmSettings& settings() const { return settings_; }
  void setArmed(bool armed) { settings_.armed = armed; }
  // The thermometer's title, for the alert box's caption.
  void setTitle(const QString& title) { title_ = title; }
  const QString& title() const { return title_; }
  const AlarmState& state() const { return state_; }
  // Where the alarm stood, as kept elsewhere: a restart resumes its episode.
  void restore(const AlarmState& state) { state_ = state; }

  // While the desktop's settings panel is up modally no alert can be shown:
  // an alert due meanwhile gives up its episode.
  void setAlertsHeld(bool held) { alertsHeld_ = held; }

  // Threshold evaluation after each reading, with the reading shown last; it
  // is skipped while no good reading has been shown.
  void evaluate(const std::optional<Reading>& shown);
  // Sends the pending mail body as an alert e-mail, titled with the thermometer's title.
  void sendAlertMail();
  AlertMailer& mailer() { return mailer_; }

  // A long alert stops by itself: more than 5000 flashing ticks with the sound
  // still going dismiss it, before the next evaluation.
  void autoSwitchOff();
  // One tick of the delay timer.
  void delayTick();
  // After each block of alarm sound: the next block or the end of the alert.
  void afterSoundBlock();

  // The user dismissed the alert: no new one until back in range.
  void dismiss() { state_.dismissed = true; }
  // Dismissal forgotten (the alarm switched off or its settings reopened).
  void clearDismissal() { state_.dismissed = false; }
  // One tick of the alert's flashing; the count the colours follow.
  int32_t flashTick();
  // The program is asked to end: at once when no alert is in force (true),
  // else after the alert's sound block (false).
  bool exitNowOrAfterAlert();
  // Back to where a freshly loaded program stands: no episode, no alert.
  void reset();
  // The alert box is gone: whatever episode was running is over.
  void forgetEpisode();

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
  QTimer& delayTimer() { return delayTimer_; }
  const QDateTime& exceedStart() const { return exceedStart_; }
  int32_t elapsedSecs() const { return elapsedSecs_; }

  // The alert box's text while it flashes with both limits set: the side the
  // last evaluated temperature is on, nothing when inside.
  std::optional<QString> flashingText() const;

 signals:
  // What the alert box shows.
  void alertTextChanged(const QString& text);
  void alertStampChanged(const QString& stamp);
  void alertCaptionChanged(const QString& caption);
  // The alert is raised (the box comes up), and ends (the box goes away).
  void alertRaised();
  void alertEnded();
  void flashingStarted();
  void flashingStopped();
  // A block of alarm sound; a face without sound ignores both. The face
  // tells the rules when its block ends (soundBlockEnded), which may come
  // before the rules' own pace.
  void soundStarted();
  void soundStopped();
  // An exit asked for during the alert is due now.
  void exitDue();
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

  const Clock& clock_;
  AlarmState state_;
  AlarmSettings settings_;
  QString title_;
  AlertMailer mailer_;
  QTimer delayTimer_;
  QTimer blockTimer_;
  bool sounding_ = false;
  bool alertsHeld_ = false;
  QDateTime exceedStart_;
  int32_t elapsedSecs_ = 0;
  bool exitStarted_ = false;
};
