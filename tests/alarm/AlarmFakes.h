#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "alarm/AlarmHost.h"
#include "alarm/SoundPlayer.h"
#include "mail/MailTransport.h"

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

class FakeHost final : public AlarmHost {
 public:
  QString mainFromText() const override { return fromText; }
  QString mainToText() const override { return toText; }
  bool mainFahrenheitInput() const override { return fahrenheitInput; }
  QString thermometerTitle() const override { return title; }
  void setAlarmLabel(const QString& text) override { alarmLabel = text; }
  void unloadProgram() override { ++unloads; }

  QString fromText, toText, title, alarmLabel;
  bool fahrenheitInput = false;
  int unloads = 0;
};

class RecordingTransport final : public MailTransport {
 public:
  void send(const OutgoingMail& mail) override {
    sent.append(mail);
    if (onSend) onSend();
  }
  QList<OutgoingMail> sent;
  std::function<void()> onSend;
};

// Runs what is due on the event loop now (zero timers, queued signals).
inline void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}
