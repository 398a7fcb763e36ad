#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A private PulseAudio server with one null sink, for tests that must hear
// what the program plays. It has its own runtime folder and socket, loads no
// system configuration, never meets a system or user daemon, and is killed
// when its object goes away (or the test program dies). Runs as root too.
class PulseTestServer {
 public:
  ~PulseTestServer();
  // Empty on success, else why the server did not start.
  QString start();
  // What PULSE_SERVER must hold for a client to reach this server.
  QString address() const;
  // The source that hears everything played into the null sink.
  static QString monitorSource() { return QStringLiteral("ostrela_null.monitor"); }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
};

// Records the null sink's monitor as 16-bit mono samples at SampleRate into a file.
class MonitorRecording {
 public:
  static constexpr int SampleRate = 8000;
  ~MonitorRecording();
  // Empty on success.
  QString start(const PulseTestServer& server);
  // Milliseconds of sound recorded so far, counted in 10 ms windows whose
  // loudest sample passes `threshold`.
  int audibleMs(int threshold = 3000) const;
  void stop();

 private:
  QTemporaryDir dir_;
  QString file_;
  std::unique_ptr<QProcess> process_;
};

// A PCM wave file of 16-bit mono samples, optionally with an extra chunk before the data.
QByteArray pcmWave(int sampleRate, const QByteArray& samples, bool listChunk = false);

// A PCM wave file (16-bit mono at 22050 Hz, as the alarm sounds) of a steady 440 Hz tone.
QByteArray toneWave(int milliseconds);
