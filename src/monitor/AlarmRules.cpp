#include "monitor/AlarmRules.h"

#include <algorithm>
#include <limits>

#include "shared/Clock.h"
#include "shared/Formatting.h"
#include "shared/ProgramState.h"

using alarmtext::Direction;

AlarmRules::AlarmRules(ProgramState& state, const Clock& clock, AlarmActions& actions, QObject* parent)
    : QObject(parent), state_(state), clock_(clock), act_(actions) {
  timer1_.setInterval(1000);
  connect(&timer1_, &QTimer::timeout, this, &AlarmRules::delayTick);
  // Five plays of a one-second sound, until the view says how long its sound is.
  blockTimer_.setSingleShot(true);
  blockTimer_.setInterval(5000);
  connect(&blockTimer_, &QTimer::timeout, this, &AlarmRules::soundBlockEnded);
}

bool AlarmRules::stillOut(double t) const {
  const Thresholds& limits = settings_.limits;
  if (limits.outside(t)) return true;
  if (!(state_.ExceedStarted || state_.AlertActive == 1)) return false;
  double band = settings_.hysteresis;
  // Between two limits the band is at most half the room, so an alert can end.
  if (limits.minimum && limits.maximum) band = std::min(band, (*limits.maximum - *limits.minimum) / 2);
  if (band <= 0) return false;
  return (limits.maximum && t > *limits.maximum - band) || (limits.minimum && t < *limits.minimum + band);
}

void AlarmRules::startDelayTimer() {
  // Re-enabling a running timer must not push its next tick back.
  if (!timer1_.isActive()) timer1_.start();
}

void AlarmRules::CmdSendMail() { mailer_.send(title_, state_.MailBody); }

void AlarmRules::startBlock() {
  sounding_ = true;
  act_.startSound();
  blockTimer_.start();
}

void AlarmRules::stopBlock() {
  if (!sounding_) return;
  // A view with sound reports the end of its block at once; without one the
  // block ends here.
  act_.stopSound();
  soundBlockEnded();
}

void AlarmRules::soundBlockEnded() {
  if (!sounding_) return;
  sounding_ = false;
  blockTimer_.stop();
  DecideIfLoop();
  emit blockEnded();
}

void AlarmRules::stop() {
  timer1_.stop();
  blockTimer_.stop();
  sounding_ = false;
}

void AlarmRules::autoSwitchOff() {
  if (state_.AlertActive == 1 && state_.AlertTickCount > 5000 && sounding_) {
    state_.AlertDismissed = true;
    stopBlock();
  }
}

void AlarmRules::CmndVal(const std::optional<Reading>& shown) {
  if (!shown || !shown->good) return;
  // The temperature as shown, in the limits' unit and rounded as shown.
  state_.VovovizedTemp = shown->shown(settings_.celsius);
  if (!settings_.armed || !settings_.limits.any()) return;

  const auto endSound = [this] {
    if (sounding_) {
      stopBlock();
      act_.stopFlashing();
    }
  };

  if (stillOut(state_.VovovizedTemp)) {
    if (state_.AlertDismissed) {
      state_.AlarmRaised = 0;
      state_.ExceedStarted = false;
      timer1_.stop();
      endSound();
      return;
    }
    if (!state_.ExceedStarted) {
      exceedStart_ = clock_.now();
      state_.ExceedStarted = true;
    }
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

Direction AlarmRules::raiseDirection() const {
  const Thresholds& limits = settings_.limits;
  if (limits.minimum && !limits.maximum) return Direction::Below;
  if (limits.maximum && !limits.minimum) return Direction::Above;
  switch (limits.side(state_.VovovizedTemp)) {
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
  switch (limits.side(state_.VovovizedTemp)) {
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
  elapsedSecs_ = static_cast<int32_t>(qBound(qint64(std::numeric_limits<int32_t>::min()), elapsed,
                                             qint64(std::numeric_limits<int32_t>::max())));

  if (settings_.delaySeconds > elapsedSecs_) {
    state_.AlarmRaised = 0;
    return;
  }
  if (!settings_.armed) return;

  state_.AlertActive = 1;
  const int unit = unitIndex();
  const Direction direction = raiseDirection();
  if (direction != Direction::None) {
    const QString threshold = direction == Direction::Above ? settings_.maximumText : settings_.minimumText;
    act_.setAlertText(alarmtext::alertText(direction, threshold, unit));
    if (settings_.mailEnabled) {
      state_.AlertMailSent = true;
      state_.MailBody = alarmtext::alarmMailBody(direction, threshold, unit);
      CmdSendMail();
    }
  }
  act_.setAlertStamp(QStringLiteral("Alert: ") + fmt::generalDateTime(clock_.now()));
  act_.setAlertCaption(title_.isEmpty() ? QStringLiteral("Ostrela ")
                                        : QStringLiteral("Ostrela (") + title_ + QStringLiteral(")"));
  if (!act_.showAlert()) {
    // The box cannot appear over the modal settings panel: give up this
    // episode so that the next out-of-range reading starts a new one.
    state_.AlertActive = 0;
    state_.AlarmRaised = 0;
    timer1_.stop();
    state_.ExceedStarted = false;
    return;
  }
  timer1_.stop();
  state_.AlarmRaised = 1;
  state_.AlertTickCount = 0;
  act_.startFlashing();
  startBlock();
}

void AlarmRules::endAlert() {
  act_.stopSound();
  state_.AlarmRaised = 0;
  state_.ExceedStarted = false;
  act_.stopFlashing();
  act_.hideAlert();
  state_.AlertActive = 0;
}

void AlarmRules::DecideIfLoop() {
  if (state_.ExitPending) {
    // A block that was ended early comes back here once more; shut down once.
    if (unloadPressed_) return;
    unloadPressed_ = true;
    act_.makeAlertNormal();
    act_.unloadProgram();
    act_.unloadAlertBox();
    return;
  }
  if (!settings_.armed) {
    act_.stopSound();
    state_.AlertMailSent = false;
    state_.AlertDismissed = false;
    act_.stopFlashing();
    act_.hideAlert();
    state_.AlarmRaised = 0;
    state_.ExceedStarted = false;
    state_.AlertActive = 0;
    return;
  }

  const Thresholds& limits = settings_.limits;
  const double t = state_.VovovizedTemp;
  const int unit = unitIndex();

  if (!limits.any()) {
    state_.AlertMailSent = false;
    endAlert();
    return;
  }
  if (!state_.AlertDismissed && stillOut(t)) {
    startBlock();
    return;
  }
  endAlert();
  if (!settings_.mailEnabled || state_.AlertDismissed || !state_.AlertMailSent) return;
  state_.AlertMailSent = false;

  QString body;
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
    return;
  }
  state_.MailBody = body;
  CmdSendMail();
}
