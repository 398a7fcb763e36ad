/*
 * Decides from each shown reading whether the temperature is out of range, times the delay, raises
 * and ends the alert, and paces its sound in blocks, telling any view through signals. evaluate
 * starts or ends an episode and runs the one-second delay timer; delayTick raises the alert once
 * the delay has passed. Each block's end, from the block timer or the view's soundBlockEnded, goes
 * to afterSoundBlock, which starts another block or ends the alert and sends the return e-mail.
 * All episode state lives in state_, so restore can resume an episode.
 */
#include "monitor/AlarmRules.h"

#include <algorithm>
#include <limits>

#include "shared/Clock.h"
#include "shared/Formatting.h"

using alarmtext::Direction;

AlarmRules::AlarmRules(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {
  // Repeats every second until evaluate or delayTick stops it.
  delayTimer_.setInterval(1000);
  connect(&delayTimer_, &QTimer::timeout, this, &AlarmRules::delayTick);
  // Five plays of a one-second sound, until the view says how long its sound is.
  blockTimer_.setSingleShot(true);
  blockTimer_.setInterval(5000);
  connect(&blockTimer_, &QTimer::timeout, this, &AlarmRules::soundBlockEnded);
}

bool AlarmRules::stillOut(double t) const {
  const Thresholds& limits = settings_.limits;
  if (limits.outside(t)) return true;
  if (!(state_.exceedStarted || state_.alertActive)) return false;
  double band = settings_.hysteresis;
  // Between two limits the band is at most half the room, so an alert can end.
  if (limits.minimum && limits.maximum) band = std::min(band, (*limits.maximum - *limits.minimum) / 2);
  // A zero or negative hysteresis, or two equal limits, leaves no band, so only outside() counts.
  if (band <= 0) return false;
  return (limits.maximum && t > *limits.maximum - band) || (limits.minimum && t < *limits.minimum + band);
}

void AlarmRules::startDelayTimer() {
  // Re-enabling a running timer must not push its next tick back.
  if (!delayTimer_.isActive()) delayTimer_.start();
}

void AlarmRules::sendAlertMail() { mailer_.send(title_, state_.mailBody); }

void AlarmRules::startBlock() {
  sounding_ = true;
  emit soundStarted();
  blockTimer_.start();
}

void AlarmRules::stopBlock() {
  if (!sounding_) return;
  // A view with sound reports the end of its block at once; without one the
  // block ends here.
  emit soundStopped();
  soundBlockEnded();
}

void AlarmRules::soundBlockEnded() {
  // The block timer and the view may both report the same block's end; only the first report
  // counts.
  if (!sounding_) return;
  sounding_ = false;
  blockTimer_.stop();
  afterSoundBlock();
  emit blockEnded();
}

void AlarmRules::stop() {
  delayTimer_.stop();
  blockTimer_.stop();
  sounding_ = false;
}

void AlarmRules::autoSwitchOff() {
  // Setting dismissed before stopBlock makes afterSoundBlock end the alert instead of starting
  // another block.
  if (state_.alertActive && state_.flashTicks > 5000 && sounding_) {
    state_.dismissed = true;
    stopBlock();
  }
}

void AlarmRules::evaluate(const std::optional<Reading>& shown) {
  // A missing or bad reading changes nothing, so state_.evaluated keeps the last good value.
  if (!shown || !shown->good) return;
  // The temperature as shown, in the limits' unit and rounded as shown.
  state_.evaluated = shown->shown(settings_.celsius);
  // The evaluated value is kept even when disarmed or without limits, since afterSoundBlock and
  // flashingText read it.
  if (!settings_.armed || !settings_.limits.any()) return;

  const auto endSound = [this] {
    if (sounding_) {
      stopBlock();
      emit flashingStopped();
    }
  };

  if (stillOut(state_.evaluated)) {
    // A dismissed alert ends its sound and episode while still out; dismissed stays set until a
    // reading is back in range.
    if (state_.dismissed) {
      state_.raised = false;
      state_.exceedStarted = false;
      delayTimer_.stop();
      endSound();
      return;
    }
    // exceedStart_ is taken only at an episode's start, so the delay counts from the first
    // out-of-range reading.
    if (!state_.exceedStarted) {
      exceedStart_ = clock_.now();
      state_.exceedStarted = true;
    }
    // Once raised, the delay timer stays off for the rest of the episode.
    if (state_.raised)
      delayTimer_.stop();
    else
      startDelayTimer();
    return;
  }

  state_.raised = false;
  state_.exceedStarted = false;
  state_.dismissed = false;
  delayTimer_.stop();
  endSound();
}

Direction AlarmRules::raiseDirection() const {
  const Thresholds& limits = settings_.limits;
  if (limits.minimum && !limits.maximum) return Direction::Below;
  if (limits.maximum && !limits.minimum) return Direction::Above;
  switch (limits.side(state_.evaluated)) {
    case Thresholds::Side::Below:
      return Direction::Below;
    case Thresholds::Side::Above:
      return Direction::Above;
    case Thresholds::Side::Inside:
      break;
  }
  return Direction::None;
}

std::optional<QString> AlarmRules::flashingText() const {
  const Thresholds& limits = settings_.limits;
  if (!limits.minimum || !limits.maximum) return std::nullopt;
  switch (limits.side(state_.evaluated)) {
    case Thresholds::Side::Below:
      return alarmtext::alertText(Direction::Below, settings_.minimumText, unitIndex());
    case Thresholds::Side::Above:
      return alarmtext::alertText(Direction::Above, settings_.maximumText, unitIndex());
    case Thresholds::Side::Inside:
      break;
  }
  return std::nullopt;
}

void AlarmRules::delayTick() {
  // Whole seconds on the clock face, so the count moves at each second boundary.
  const qint64 elapsed = clock_.now().toSecsSinceEpoch() - exceedStart_.toSecsSinceEpoch();
  // Clamped so that a clock set far back or forward cannot overflow the 32-bit count.
  elapsedSecs_ = static_cast<int32_t>(qBound(qint64(std::numeric_limits<int32_t>::min()), elapsed,
                                             qint64(std::numeric_limits<int32_t>::max())));

  // With a 30-second delay, 29 elapsed seconds return here and the timer keeps ticking; at 30 the
  // alert goes on.
  if (settings_.delaySeconds > elapsedSecs_) {
    state_.raised = false;
    return;
  }
  // Disarmed, the timer keeps ticking but nothing is raised.
  if (!settings_.armed) return;

  state_.alertActive = true;
  const int unit = unitIndex();
  const Direction direction = raiseDirection();
  // None comes only with both limits set and the reading inside them, still held out by the
  // hysteresis band: no text or e-mail then, though the alert still comes.
  if (direction != Direction::None) {
    const QString threshold = direction == Direction::Above ? settings_.maximumText : settings_.minimumText;
    emit alertTextChanged(alarmtext::alertText(direction, threshold, unit));
    if (settings_.mailEnabled) {
      // mailSent marks that a return e-mail is owed when the episode ends.
      state_.mailSent = true;
      state_.mailBody = alarmtext::alarmMailBody(direction, threshold, unit);
      sendAlertMail();
    }
  }
  emit alertStampChanged(QStringLiteral("Alert: ") + fmt::generalDateTime(clock_.now()));
  emit alertCaptionChanged(title_.isEmpty() ? QStringLiteral("Ostrela ")
                                            : QStringLiteral("Ostrela (") + title_ + QStringLiteral(")"));
  if (alertsHeld_) {
    // The box cannot appear over the modal settings panel: give up this
    // episode so that the next out-of-range reading starts a new one.
    state_.alertActive = false;
    state_.raised = false;
    delayTimer_.stop();
    state_.exceedStarted = false;
    return;
  }
  delayTimer_.stop();
  state_.raised = true;
  state_.flashTicks = 0;
  emit alertRaised();
  emit flashingStarted();
  startBlock();
}

void AlarmRules::endAlert() {
  emit soundStopped();
  state_.raised = false;
  state_.exceedStarted = false;
  emit flashingStopped();
  emit alertEnded();
  state_.alertActive = false;
}

void AlarmRules::afterSoundBlock() {
  if (state_.exitPending) {
    // A block that was ended early comes back here once more; shut down once.
    if (exitStarted_) return;
    exitStarted_ = true;
    emit exitDue();
    return;
  }
  // Disarming during an alert ends it at once, clears dismissal, and sends no return e-mail.
  if (!settings_.armed) {
    emit soundStopped();
    state_.mailSent = false;
    state_.dismissed = false;
    emit flashingStopped();
    emit alertEnded();
    state_.raised = false;
    state_.exceedStarted = false;
    state_.alertActive = false;
    return;
  }

  const Thresholds& limits = settings_.limits;
  const double t = state_.evaluated;
  const int unit = unitIndex();

  if (!limits.any()) {
    state_.mailSent = false;
    endAlert();
    return;
  }
  // Still out and not dismissed: another block of sound follows.
  if (!state_.dismissed && stillOut(t)) {
    startBlock();
    return;
  }
  endAlert();
  // A return e-mail goes out only when this episode's alarm e-mail did, and never after a
  // dismissal.
  if (!settings_.mailEnabled || state_.dismissed || !state_.mailSent) return;
  state_.mailSent = false;

  QString body;
  // With one limit, the return is stated against that limit alone.
  if (limits.minimum && !limits.maximum) {
    body = alarmtext::returnMailBody(Direction::Above, settings_.minimumText, unit);
  } else if (limits.maximum && !limits.minimum) {
    body = alarmtext::returnMailBody(Direction::Below, settings_.maximumText, unit);
  } else if (*limits.maximum > t) {
    // With both thresholds the maximum is tested first.
    body = alarmtext::returnMailBody(Direction::Below, settings_.maximumText, unit);
  } else if (*limits.minimum < t) {
    body = alarmtext::returnMailBody(Direction::Above, settings_.minimumText, unit);
  } else {
    // Reached only when t is at or above the maximum and at or below the minimum; no return e-mail
    // then.
    return;
  }
  state_.mailBody = body;
  sendAlertMail();
}

int32_t AlarmRules::flashTick() {
  ++state_.flashTicks;
  const int32_t ticks = state_.flashTicks;
  // Wraps just below the int32 maximum so the increment never overflows; the caller still gets the
  // count before the wrap.
  if (state_.flashTicks >= 2147483645) state_.flashTicks = 0;
  return ticks;
}

bool AlarmRules::exitNowOrAfterAlert() {
  if (!state_.alertActive) return true;
  // afterSoundBlock picks this up at the end of the current block and emits exitDue.
  state_.exitPending = true;
  return false;
}

void AlarmRules::reset() {
  state_.exitPending = false;
  state_.alertActive = false;
  state_.dismissed = false;
  delayTimer_.stop();
  state_.exceedStarted = false;
  state_.raised = false;
}

void AlarmRules::forgetEpisode() {
  state_.raised = false;
  state_.exceedStarted = false;
  state_.dismissed = false;
}
