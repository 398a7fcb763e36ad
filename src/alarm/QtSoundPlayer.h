#pragma once

#include <QTimer>

#include "alarm/SoundPlayer.h"

class QSoundEffect;

// Plays wave files with Qt Multimedia. Every play() is followed by exactly one
// finished(), also after stop() or a newer play(). A play always lasts the
// sound's length (one second when the file gives none), even when nothing can
// be heard: without a sound server Qt's sound effect claims to play for ever,
// and a missing file would otherwise end at once and make an alert spin.
class QtSoundPlayer final : public SoundPlayer {
  Q_OBJECT
 public:
  explicit QtSoundPlayer(QObject* parent = nullptr);
  ~QtSoundPlayer() override;

  void play(const QString& file) override;
  void stop() override;
  bool isPlaying() const override { return playing_; }

  // How long a play of the file lasts at least.
  static int pacedLengthMs(const QString& file);
  // How long to wait past the sound's length for the device to report its end.
  static constexpr int GraceMs = 250;

 private:
  void lengthPassed();
  void onEffectPlayingChanged();
  void finishNow(bool queued);

  QSoundEffect* effect_ = nullptr;
  QTimer lengthTimer_;
  QTimer graceTimer_;
  QString source_;
  bool playing_ = false;
  bool lengthPassed_ = false;
};
