#pragma once

#include <QObject>
#include <QString>

// Plays one sound file at a time without blocking; finished() follows every
// play(), also when the file is missing or no audio device exists.
class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void play(const QString& file) = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;

 signals:
  void finished();
};
