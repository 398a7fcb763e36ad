#include "sound/QtSoundPlayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "alarm/WavLength.h"
#include "alarm/WavPadding.h"

QtSoundPlayer::QtSoundPlayer(QObject* parent) : SoundPlayer(parent) {
  lengthTimer_.setSingleShot(true);
  limitTimer_.setSingleShot(true);
  connect(&lengthTimer_, &QTimer::timeout, this, &QtSoundPlayer::lengthPassed);
  connect(&limitTimer_, &QTimer::timeout, this, [this] { finishNow(false); });
  newEffect();
}

QtSoundPlayer::~QtSoundPlayer() { effect_->stop(); }

void QtSoundPlayer::newEffect() {
  // Played again, an effect that has just ended stutters on a sound server:
  // each play gets an effect of its own (the loaded sound is shared).
  if (effect_) {
    disconnect(effect_, nullptr, this, nullptr);
    effect_->stop();
    effect_->deleteLater();
  }
  effect_ = new QSoundEffect(this);
  connect(effect_, &QSoundEffect::playingChanged, this, &QtSoundPlayer::onEffectPlayingChanged);
  connect(effect_, &QSoundEffect::statusChanged, this, &QtSoundPlayer::onEffectPlayingChanged);
}

int QtSoundPlayer::pacedLengthMs(const QString& file) {
  const auto length = wavLengthMs(file);
  // A very short or empty sound still paces the alert, so it never spins.
  return length && *length > 0 ? qMax(*length, 20) : 1000;
}

void QtSoundPlayer::play(const QString& file) {
  if (playing_) finishNow(true);
  playing_ = true;
  lengthPassed_ = false;
  const bool output = !QMediaDevices::audioOutputs().isEmpty();
  const QString played = output ? withTail(file) : file;
  const QString source = played.isEmpty() ? QString() : QUrl::fromLocalFile(played).toString();
  newEffect();
  if (!source.isEmpty()) {
    effect_->setSource(QUrl(source));
    effect_->play();
  }
  const int length = pacedLengthMs(file);
  lengthTimer_.start(length);
  limitTimer_.start(length + (output ? LimitExtraMs : GraceMs));
}

QString QtSoundPlayer::withTail(const QString& file) {
  const QFileInfo info(file);
  if (file.isEmpty() || !tails_.isValid() || !info.isFile()) return file;
  // A changed file gets a new name: the effect keeps what it loaded by name.
  const QString copy = tails_.filePath(QStringLiteral("%1-%2.wav")
                                           .arg(qHash(info.absoluteFilePath()))
                                           .arg(info.lastModified().toMSecsSinceEpoch()));
  if (QFileInfo::exists(copy)) return copy;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return file;
  const QByteArray padded = withTrailingSilence(in.readAll(), TailMs);
  QFile out(copy);
  if (padded.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(padded) != padded.size()) {
    out.remove();
    return file;
  }
  return copy;
}

void QtSoundPlayer::stop() {
  if (playing_) finishNow(true);
}

void QtSoundPlayer::lengthPassed() {
  lengthPassed_ = true;
  // Still playing: with an output its own end is awaited; without one it
  // never comes, and the limit timer gives it a moment to drain.
  if (!effect_->isPlaying()) finishNow(false);
}

void QtSoundPlayer::onEffectPlayingChanged() {
  if (!playing_ || !lengthPassed_) return;
  if (!effect_->isPlaying() || effect_->status() == QSoundEffect::Error) finishNow(false);
}

void QtSoundPlayer::finishNow(bool queued) {
  playing_ = false;
  lengthTimer_.stop();
  limitTimer_.stop();
  if (effect_->isPlaying()) effect_->stop();
  if (queued)
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
  else
    emit finished();
}
