#pragma once

#include <QString>
#include <cstdio>
#include <functional>

#include "alarm/SoundPlayer.h"
#include "publish/PublishedReading.h"
#include "publish/Publisher.h"
#include "shared/UserMessages.h"

class QTimer;

namespace journal {

// One reading as a journal line: ISO time with offset, °C, °F, status, alarm.
// "-" stands for a value the converter did not show.
QString readingLine(const PublishedReading& reading);

// Writes one whole line and flushes it, so a journal sees it at once.
void writeLine(std::FILE* stream, const QString& line);

}  // namespace journal

// Hands every reading to `observe`, then to the next publisher (MQTT), if any.
class ObservingPublisher final : public Publisher {
 public:
  using Observer = std::function<void(const PublishedReading&)>;
  explicit ObservingPublisher(Observer observe) : observe_(std::move(observe)) {}
  void setNext(Publisher* next) { next_ = next; }
  void publish(const PublishedReading& reading) override {
    observe_(reading);
    if (next_) next_->publish(reading);
  }

 private:
  Observer observe_;
  Publisher* next_ = nullptr;
};

// The message boxes of a program without a screen: one line each on standard error.
class JournalMessages final : public UserMessages {
 public:
  void show(const QString& title, const QString& text, Icon icon) override;
};

// Plays nothing, but takes as long as the sound would, so an alert keeps the
// desktop's pace of sound blocks.
class SilentSoundPlayer final : public SoundPlayer {
 public:
  explicit SilentSoundPlayer(QObject* parent = nullptr);
  void play(const QString& file) override;
  void stop() override;
  bool isPlaying() const override;

 private:
  QTimer* timer_;
};
