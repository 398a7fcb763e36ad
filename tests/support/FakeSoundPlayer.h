#pragma once

#include <QStringList>
#include <QTimer>

#include "alarm/SoundPlayer.h"

// Records what it was asked to play; each play ends on the next turn of the
// event loop (never inside play(), as a real player never does).
class FakeSoundPlayer final : public SoundPlayer {
 public:
  void play(const QString& file) override {
    played.append(file);
    playing_ = true;
    QTimer::singleShot(0, this, [this] { end(); });
  }
  void stop() override { end(); }
  bool isPlaying() const override { return playing_; }
  QStringList played;

 private:
  void end() {
    if (!playing_) return;
    playing_ = false;
    emit finished();
  }
  bool playing_ = false;
};
