/*
 * Plays a file through one QSoundEffect while a single-shot length timer paces the play. When that
 * timer fires, the play ends at once if the effect is silent. Otherwise it ends on the effect's
 * own stop report or after the grace timer, whichever comes first. finishNow alone emits
 * finished(). When stop() or a newer play() ends the play, finished() is queued, so the caller is
 * not re-entered.
 */
#include "alarm/QtSoundPlayer.h"

#include <QAudioDevice>
#include <QSoundEffect>
#include <QUrl>

#include "alarm/WavLength.h"

QtSoundPlayer::QtSoundPlayer(QObject* parent) : SoundPlayer(parent), effect_(new QSoundEffect(this)) {
  lengthTimer_.setSingleShot(true);
  graceTimer_.setSingleShot(true);
  graceTimer_.setInterval(GraceMs);
  connect(&lengthTimer_, &QTimer::timeout, this, &QtSoundPlayer::lengthPassed);
  connect(&graceTimer_, &QTimer::timeout, this, [this] { finishNow(false); });
  connect(effect_, &QSoundEffect::playingChanged, this, &QtSoundPlayer::onEffectPlayingChanged);
}

QtSoundPlayer::~QtSoundPlayer() { effect_->stop(); }

int QtSoundPlayer::pacedLengthMs(const QString& file) {
  const auto length = wavLengthMs(file);
  // A very short or empty sound still paces the alert, so it never spins.
  return length && *length > 0 ? qMax(*length, 20) : 1000;
}

void QtSoundPlayer::play(const QString& file) {
  if (playing_) finishNow(true);
  playing_ = true;
  lengthPassed_ = false;
  const QString source = file.isEmpty() ? QString() : QUrl::fromLocalFile(file).toString();
  // The source is reloaded only when the file changes, so repeated plays of the same sound reuse
  // the loaded effect.
  if (source != source_) {
    source_ = source;
    effect_->setSource(QUrl(source));
  }
  if (!source_.isEmpty()) effect_->play();
  lengthTimer_.start(pacedLengthMs(file));
}

void QtSoundPlayer::stop() {
  if (playing_) finishNow(true);
}

void QtSoundPlayer::lengthPassed() {
  lengthPassed_ = true;
  if (effect_->isPlaying())
    graceTimer_.start();  // a real device may still be draining its buffer
  else
    finishNow(false);
}

void QtSoundPlayer::onEffectPlayingChanged() {
  // The playing_ test keeps a stop report that arrives after finishNow from emitting finished() a
  // second time.
  if (playing_ && lengthPassed_ && !effect_->isPlaying()) finishNow(false);
}

void QtSoundPlayer::finishNow(bool queued) {
  playing_ = false;
  lengthTimer_.stop();
  graceTimer_.stop();
  if (effect_->isPlaying()) effect_->stop();
  if (queued)
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
  else
    emit finished();
}
