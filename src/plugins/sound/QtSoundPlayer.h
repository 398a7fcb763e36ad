#pragma once

#include <QTemporaryDir>
#include <QTimer>

#include "alarm/SoundPlayer.h"

class QSoundEffect;

// Plays wave files with Qt Multimedia. Every play() is followed by exactly one
// finished(), also after stop() or a newer play(). A play never ends before
// the sound's length has passed (one second when the file gives none), so a
// missing file cannot make an alert spin.
//
// Where an audio output exists, a play ends when the sound effect reports
// that it has stopped: a sound server may start playing a good while after
// play(), and cutting the play at its length would silence it. An effect that
// never reports is given up at the length plus LimitExtraMs. Where no output
// exists, Qt's sound effect claims to play for ever, so a play then lasts the
// sound's length.
//
// Qt 6.4's effect ends its stream as soon as the last sample is handed to
// the sound server, and the server drops what it has not played yet; so
// with an output each sound is played from a copy with TailMs of silence
// after it, and only silence is cut.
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
  // How long past the sound's length an output may take to report the end.
  static constexpr int LimitExtraMs = 4000;
  // Without an output: how long past the length the effect may drain.
  static constexpr int GraceMs = 250;
  static constexpr int TailMs = 300;

 private:
  void lengthPassed();
  void onEffectPlayingChanged();
  void finishNow(bool queued);
  void newEffect();
  // The file to hand to the effect where an output exists.
  QString withTail(const QString& file);

  QSoundEffect* effect_ = nullptr;
  QTimer lengthTimer_;
  QTimer limitTimer_;
  QTemporaryDir tails_;
  bool playing_ = false;
  bool lengthPassed_ = false;
};
