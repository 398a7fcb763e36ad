#include "alarm/SoundBlocks.h"

#include <QTimer>

#include "alarm/SoundPlayer.h"

SoundBlocks::SoundBlocks(SoundPlayer& player, Hooks hooks, QObject* parent)
    : QObject(parent), player_(player), hooks_(std::move(hooks)) {
  connect(&player_, &SoundPlayer::finished, this, &SoundBlocks::onPlayFinished);
}

void SoundBlocks::togglePlay() {
  if (!sounding()) {
    if (shutDown_) return;
    hooks_.makeTopMost();
    caption_ = QStringLiteral("Stop");
    if (const auto file = hooks_.chosenFile()) fileName_ = *file;
    playsInBlock_ = 0;
    blockRunning_ = true;
    startPlay();
    return;
  }
  // Ended by code between plays: silence the sound now and let the alarm
  // logic decide; the interrupted play's end then finds the caption "Play".
  caption_ = QStringLiteral("Play");
  player_.stop();
  if (!shutDown_) hooks_.decideIfLoop();
}

void SoundBlocks::startPlay() {
  ++outstandingPlays_;
  issuing_ = true;
  player_.play(fileName_);
  issuing_ = false;
}

void SoundBlocks::onPlayFinished() {
  if (issuing_) {
    // A player that reports the end from inside play() would nest the next
    // play in this one; take the report up from the event loop instead.
    QTimer::singleShot(0, this, &SoundBlocks::onPlayFinished);
    return;
  }
  if (outstandingPlays_ > 0) --outstandingPlays_;
  // The end of a play that a newer block has superseded belongs to no block.
  if (outstandingPlays_ > 0 || !blockRunning_) return;

  ++playsInBlock_;
  const bool leave = playsInBlock_ >= PlaysPerBlock || !sounding() || !hooks_.armed() || hooks_.exitPending();
  if (!leave && !shutDown_) {
    startPlay();
    return;
  }
  endBlock();
}

void SoundBlocks::endBlock() {
  caption_ = QStringLiteral("Play");
  blockRunning_ = false;
  if (!shutDown_) hooks_.decideIfLoop();
}

void SoundBlocks::shutdown() {
  shutDown_ = true;
  if (blockRunning_) player_.stop();
}
