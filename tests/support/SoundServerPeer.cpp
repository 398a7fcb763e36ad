/*
 * Runs a private pulseaudio daemon with a null sink on a socket inside a temporary folder. It
 * records that sink's monitor with parec into a raw file and measures how long the recording was
 * loud. PulseTestServer::start must succeed before MonitorRecording::start, which takes the
 * server's address and waits until the recorder is listed as a source output and has written
 * samples. pcmWave and toneWave build WAV data in memory.
 */
#include "support/SoundServerPeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/MailTestPeers.h"

namespace {

// The process is asked to terminate first and killed only if it has not finished after three
// seconds; the QProcess is then released.
void stopProcess(std::unique_ptr<QProcess>& p) {
  if (!p) return;
  if (p->state() != QProcess::NotRunning) {
    p->terminate();
    if (!p->waitForFinished(3000)) {
      p->kill();
      p->waitForFinished(3000);
    }
  }
  p.reset();
}

QString socketPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("native")); }

}  // namespace

PulseTestServer::~PulseTestServer() { stopProcess(process_); }

QString PulseTestServer::address() const { return QStringLiteral("unix:") + socketPath(dir_); }

QString PulseTestServer::start() {
  if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
    return QStringLiteral("pulseaudio is not installed");
  // Everything the daemon keeps lives in the test's folder.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Every home, configuration and runtime variable points at the test folder, so the daemon's
  // socket, state and settings stay there. Removing PULSE_SERVER and the session bus address means
  // the environment names no other server or bus.
  for (const char* name :
       {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
    env.insert(QString::fromLatin1(name), dir_.path());
  env.remove(QStringLiteral("PULSE_SERVER"));
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(env);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  dieWithParent(*process_);
  // No configuration files, no exit when idle, no real-time requests; the
  // socket accepts any local client, so no cookie is needed.
  process_->start(
      QStringLiteral("pulseaudio"),
      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
       QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"), QStringLiteral("--realtime=no"),
       QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
       QStringLiteral("module-null-sink sink_name=ostrela_null rate=44100"), QStringLiteral("-L"),
       QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socketPath(dir_)});
  if (!process_->waitForStarted(10000)) return QStringLiteral("pulseaudio did not start");
  QByteArray log;
  const bool up = waitUntil(
      [&] {
        log += process_->readAll();
        // The socket file appearing means the daemon is up. An early exit also ends the wait and
        // is reported together with the collected log.
        return QFileInfo::exists(socketPath(dir_)) || process_->state() == QProcess::NotRunning;
      },
      15000);
  if (!up || process_->state() != QProcess::Running)
    return QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(log + process_->readAll());
  return {};
}

MonitorRecording::~MonitorRecording() { stop(); }

QString MonitorRecording::start(const PulseTestServer& server) {
  file_ = dir_.filePath(QStringLiteral("monitor.raw"));
  process_ = std::make_unique<QProcess>();
  process_->setStandardOutputFile(file_);
  dieWithParent(*process_);
  process_->start(QStringLiteral("parec"),
                  {QStringLiteral("--server=") + server.address(),
                   QStringLiteral("--device=") + PulseTestServer::monitorSource(), QStringLiteral("--raw"),
                   QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                   QStringLiteral("--rate=%1").arg(SampleRate), QStringLiteral("--latency-msec=20")});
  if (!process_->waitForStarted(10000)) return QStringLiteral("parec did not start (pulseaudio-utils?)");
  // A started recorder is not yet a recording: on a busy machine it may
  // attach to the server well after the first sound has gone by.
  QString listed;
  const bool attached = waitUntil(
      [&] {
        // A recorder that has died ends the wait at once and is reported as not attached.
        if (process_->state() == QProcess::NotRunning) return true;
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("--server=") + server.address(), QStringLiteral("list"),
                     QStringLiteral("short"), QStringLiteral("source-outputs")});
        // A pactl call that hangs or fails counts as not yet attached, and the check repeats for
        // up to a minute.
        if (!pactl.waitForFinished(10000)) return false;
        listed = QString::fromLocal8Bit(pactl.readAllStandardOutput()).trimmed();
        return !listed.isEmpty();
      },
      60000);
  if (!attached || process_->state() == QProcess::NotRunning)
    return QStringLiteral("the recorder never attached to the sound server");
  // The null sink's monitor delivers silence from the start, so samples in
  // the file show that the stream flows.
  waitUntil([&] { return QFileInfo(file_).size() > 0; }, 30000);
  return {};
}

int MonitorRecording::audibleMs(int threshold) const {
  QFile f(file_);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray bytes = f.readAll();
  // Each window of SampleRate/100 samples is 10 ms at any rate. A partial window at the end of the
  // file is ignored.
  constexpr int window = SampleRate / 100;
  const qsizetype samples = bytes.size() / 2;
  int audible = 0;
  for (qsizetype start = 0; start + window <= samples; start += window) {
    int loudest = 0;
    for (qsizetype i = start; i < start + window; ++i)
      loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(bytes.constData() + 2 * i))));
    if (loudest > threshold) ++audible;
  }

  return audible * 10;
}

void MonitorRecording::stop() { stopProcess(process_); }

QByteArray pcmWave(int sampleRate, const QByteArray& samples, bool listChunk) {
  auto u32 = [](quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
  };
  auto u16 = [](quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
  };
  // The fmt body describes PCM, one channel, a byte rate of two bytes per sample, block align 2
  // and 16 bits, 16 bytes in all.
  const QByteArray fmt = u16(1) + u16(1) + u32(sampleRate) + u32(sampleRate * 2) + u16(2) + u16(16);
  QByteArray body = "WAVE" + QByteArray("fmt ") + u32(fmt.size()) + fmt;
  // The optional LIST chunk holds three bytes plus one pad byte, because a RIFF chunk of odd size
  // is padded to an even length.
  if (listChunk) body += QByteArray("LIST") + u32(3) + QByteArray("abc") + QByteArray(1, 0);
  body += QByteArray("data") + u32(samples.size()) + samples;
  // The RIFF size counts every byte after the size field, starting with WAVE.
  return "RIFF" + u32(body.size()) + body;
}

QByteArray toneWave(int milliseconds) {
  constexpr int rate = 22050;  // the rate of the program's own sounds
  // Integer division truncates, so 250 ms gives 5512 samples, or 11024 bytes.
  const int samples = rate * milliseconds / 1000;
  QByteArray pcm(samples * 2, 0);
  for (int i = 0; i < samples; ++i)
    qToLittleEndian(qint16(std::lround(12000 * std::sin(2 * M_PI * 440.0 * i / rate))), pcm.data() + 2 * i);
  return pcmWave(rate, pcm);
}
