/*
 * Runs the alarm from each reading to the end of an alert. CmndVal stores the temperature in the
 * thresholds' unit; while armed with at least one threshold, an out-of-range reading starts an
 * episode and the one-second timer1_, and an in-range reading clears it. delayTick raises the
 * alert once the delay has passed: box texts, optional mail, flashing and sound. DecideIfLoop,
 * after each sound block, replays it or ends the alert and may mail the return to range.
 * ProgramState holds the flags all three share.
 */
#include "alarm/AlarmStateMachine.h"

#include <limits>

#include "shared/Clock.h"
#include "shared/Formatting.h"
#include "shared/LeadingNumber.h"
#include "shared/ProgramState.h"

using alarmtext::Direction;

AlarmStateMachine::AlarmStateMachine(ProgramState& state, const Clock& clock, const AlarmInputs& inputs,
                                     AlarmActions& actions, QObject* parent)
    : QObject(parent), state_(state), clock_(clock), in_(inputs), act_(actions) {
  // Each tick recomputes the elapsed time from exceedStart_, so late ticks do not make the count
  // drift.
  timer1_.setInterval(1000);
  connect(&timer1_, &QTimer::timeout, this, &AlarmStateMachine::delayTick);
}

double AlarmStateMachine::thresholdUnitTemperature() const {
  // The main panel shows the temperature in both units; read the box that
  // holds it in the thresholds' unit.
  const bool celsius = in_.unitIndex() == 0;
  const bool fahrenheitInput = in_.mainFahrenheitInput();
  // Celsius thresholds with Fahrenheit input selected give true == true, so the converted box is
  // read; Fahrenheit thresholds with Fahrenheit input give false == true, so the box typed into is
  // read.
  const bool readConverted = celsius == fahrenheitInput;
  return leadingNumber(readConverted ? in_.mainToText() : in_.mainFromText());
}

bool AlarmStateMachine::outOfRange(double t) const {
  const bool hasMin = !in_.minText().isEmpty();
  const bool hasMax = !in_.maxText().isEmpty();
  const double min = leadingNumber(in_.minText());
  const double max = leadingNumber(in_.maxText());
  // Comparisons are strict, so a reading equal to a threshold is in range; an empty bound is
  // ignored through hasMin or hasMax.
  return (hasMin && t < min) || (hasMax && t > max);
}

void AlarmStateMachine::startDelayTimer() {
  // Re-enabling a running timer must not push its next tick back.
  if (!timer1_.isActive()) timer1_.start();
}

void AlarmStateMachine::CmndVal() {
  state_.VovovizedTemp = thresholdUnitTemperature();
  // The temperature is stored even when disarmed, so raiseDirection and DecideIfLoop always see
  // the latest reading.
  if (!in_.armed() || (in_.minText().isEmpty() && in_.maxText().isEmpty())) return;

  // Pressing play while the button reads "Stop" ends the sound, so it is pressed only then.
  const auto endSound = [this] {
    if (act_.soundPlaying()) {
      act_.pressCmndPlay();
      act_.stopFlashing();
    }
  };

  if (outOfRange(state_.VovovizedTemp)) {
    // A dismissed alert stays quiet while the reading stays out; AlertDismissed is cleared only
    // once a reading returns to range.
    if (state_.AlertDismissed) {
      state_.AlarmRaised = 0;
      state_.ExceedStarted = false;
      timer1_.stop();
      endSound();
      return;
    }
    if (!state_.ExceedStarted) {
      // Set only at the start of an episode, so the delay counts from the first out-of-range
      // reading.
      exceedStart_ = clock_.now();
      state_.ExceedStarted = true;
    }
    // Once raised, the timer is stopped so no second alert follows in the same episode.
    if (state_.AlarmRaised != 0)
      timer1_.stop();
    else
      startDelayTimer();
    return;
  }

  state_.AlarmRaised = 0;
  state_.ExceedStarted = false;
  state_.AlertDismissed = false;
  timer1_.stop();
  endSound();
}

Direction AlarmStateMachine::raiseDirection() const {
  const bool hasMin = !in_.minText().isEmpty();
  const bool hasMax = !in_.maxText().isEmpty();
  if (hasMin && !hasMax) return Direction::Below;
  if (hasMax && !hasMin) return Direction::Above;
  if (!hasMin && !hasMax) return Direction::None;
  if (state_.VovovizedTemp < leadingNumber(in_.minText())) return Direction::Below;
  if (state_.VovovizedTemp > leadingNumber(in_.maxText())) return Direction::Above;
  return Direction::None;
}

void AlarmStateMachine::delayTick() {
  // Whole seconds on the clock face, so the count moves at each second boundary.
  const qint64 elapsed = clock_.now().toSecsSinceEpoch() - exceedStart_.toSecsSinceEpoch();
  elapsedSecs_ = static_cast<int32_t>(qBound(qint64(std::numeric_limits<int32_t>::min()), elapsed,
                                             qint64(std::numeric_limits<int32_t>::max())));

  // With delay "5", an exceed at 10:00:00.9 and a tick at 10:00:05.2 give 5 - 0 = 5 whole seconds;
  // 5 > 5 is false, so the alert is raised.
  if (leadingNumber(in_.delayText()) > elapsedSecs_) {
    state_.AlarmRaised = 0;
    return;
  }
  // Disarmed during the delay, the timer keeps ticking without raising anything.
  if (!in_.armed()) return;

  state_.AlertActive = 1;
  const int unit = in_.unitIndex();
  const Direction direction = raiseDirection();
  // With both thresholds set and the reading back inside, no text is set and no mail goes out, but
  // the box is still shown.
  if (direction != Direction::None) {
    const QString threshold = direction == Direction::Above ? in_.maxText() : in_.minText();
    act_.setAlertText(alarmtext::alertText(direction, threshold, unit));
    if (in_.emailEnabled()) {
      state_.AlertMailSent = true;
      state_.MailBody = alarmtext::alarmMailBody(direction, threshold, unit);
      act_.sendMail();
    }
  }
  act_.setAlertStamp(QStringLiteral("Alert: ") + fmt::generalDateTime(clock_.now()));
  const QString title = in_.thermometerTitle();
  act_.setAlertCaption(title.isEmpty() ? QStringLiteral("Ostrela ")
                                       : QStringLiteral("Ostrela (") + title + QStringLiteral(")"));
  if (!act_.showAlert()) {
    // The box cannot appear over the modal settings panel: give up this
    // episode so that the next out-of-range reading starts a new one.
    state_.AlertActive = 0;
    state_.AlarmRaised = 0;
    timer1_.stop();
    state_.ExceedStarted = false;
    return;
  }
  // The episode's single raise: the timer stops and AlarmRaised makes CmndVal keep it stopped.
  timer1_.stop();
  state_.AlarmRaised = 1;
  state_.AlertTickCount = 0;
  act_.startFlashing();
  act_.pressCmndPlay();
}

void AlarmStateMachine::endAlert() {
  state_.AlarmRaised = 0;
  state_.ExceedStarted = false;
  act_.stopFlashing();
  act_.hideAlert();
  state_.AlertActive = 0;
}

void AlarmStateMachine::DecideIfLoop() {
  if (state_.ExitPending) {
    // A block that was ended early comes back here once more; shut down once.
    if (unloadPressed_) return;
    // Never reset, so the unload calls happen once for the object's life.
    unloadPressed_ = true;
    act_.makeAlertNormal();
    act_.unloadProgram();
    act_.unloadAlertBox();
    return;
  }
  if (!in_.armed()) {
    state_.AlertMailSent = false;
    state_.AlertDismissed = false;
    act_.stopFlashing();
    act_.hideAlert();
    state_.AlarmRaised = 0;
    state_.ExceedStarted = false;
    state_.AlertActive = 0;
    return;
  }

  const bool hasMin = !in_.minText().isEmpty();
  const bool hasMax = !in_.maxText().isEmpty();
  const double t = state_.VovovizedTemp;
  const double min = leadingNumber(in_.minText());
  const double max = leadingNumber(in_.maxText());
  const int unit = in_.unitIndex();

  if (!hasMin && !hasMax) {
    state_.AlertMailSent = false;
    endAlert();
    return;
  }
  const bool stillOut = (hasMin && t < min) || (hasMax && t > max);
  // Still out and not dismissed: another sound block.
  if (!state_.AlertDismissed && stillOut) {
    act_.pressCmndPlay();
    return;
  }
  endAlert();
  // A return mail goes out only when this episode sent an alert mail and was not dismissed.
  if (!in_.emailEnabled() || state_.AlertDismissed || !state_.AlertMailSent) return;
  state_.AlertMailSent = false;

  QString body;
  if (hasMin && !hasMax) {
    body = alarmtext::returnMailBody(Direction::Above, in_.minText(), unit);
  } else if (hasMax && !hasMin) {
    body = alarmtext::returnMailBody(Direction::Below, in_.maxText(), unit);
  } else if (max > t) {
    // With both thresholds the maximum is tested first.
    body = alarmtext::returnMailBody(Direction::Below, in_.maxText(), unit);
  } else if (min < t) {
    body = alarmtext::returnMailBody(Direction::Above, in_.minText(), unit);
  } else {
    // Reached only when the reading equals both thresholds, and then no mail is sent.
    return;
  }
  state_.MailBody = body;
  act_.sendMail();
}
