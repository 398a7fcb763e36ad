#pragma once

#include <QStringList>
#include <QTimer>
#include <functional>

#include "alarm/SoundPlayer.h"

// A player that never makes a sound. A play lasts until the test ends it, or,
// with autoFinish, until the event loop next runs. Like the real one, every
// play is followed by exactly one finished(), also after stop() or a newer play.
class FakePlayer final : public SoundPlayer {
 public:
  void play(const QString& file) override {
    if (playing_) endLater();
    playing_ = true;
    ++generation_;
    plays << file;
    if (onPlay) onPlay();
    if (autoFinish)
      QTimer::singleShot(0, this, [this, g = generation_] {
        if (playing_ && g == generation_) end();
      });
  }
  void stop() override {
    ++stops;
    if (playing_) endLater();
  }
  bool isPlaying() const override { return playing_; }

  // The current play reaches its end.
  void end() {
    playing_ = false;
    emit finished();
  }

  bool autoFinish = false;
  QStringList plays;
  int stops = 0;
  std::function<void()> onPlay;

 private:
  void endLater() {
    playing_ = false;
    QTimer::singleShot(0, this, [this] { emit finished(); });
  }
  bool playing_ = false;
  int generation_ = 0;
};
