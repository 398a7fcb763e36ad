// Costs of the alarm: one threshold evaluation, and the processor time a
// whole alert uses per minute with a player that cannot be heard (paced by the
// sound's length) and with the real Qt Multimedia player.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <memory>

#include "app/AlarmHost.h"
#include "app/AlarmSettingsPanel.h"
#include "app/AlertBox.h"
#include "shared/Clock.h"
#include "shared/ProgramState.h"
#include "shared/UserMessages.h"
#include "sound/QtSoundPlayer.h"

namespace {

// Drops every message, so that no message box stops a timed alert.
class QuietMessages final : public UserMessages {
 public:
  void show(const QString&, const QString&, Icon) override {}
};

// Always shows a reading of 35.0 °C. The panel's thresholds therefore always meet the same value.
// The label and unload calls do nothing.
class BenchHost final : public AlarmHost {
 public:
  std::optional<Reading> shownReading() const override { return Reading::fromCelsius(35.0, false, 1); }
  QString thermometerTitle() const override { return QStringLiteral("Bench"); }
  void setAlarmLabel(const QString&) override {}
  void unloadProgram() override {}
};

// A play nobody hears: it ends after one second, like the real player does
// when it has no file or no device.
class SilentPlayer final : public SoundPlayer {
 public:
  SilentPlayer() {
    timer_.setSingleShot(true);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { emit finished(); });
  }
  void play(const QString&) override {
    // A play started while one is still running ends the earlier one. Its finished is queued for
    // the next loop pass and the timer restarts, so each play gets one finished.
    if (timer_.isActive()) QTimer::singleShot(0, this, [this] { emit finished(); });
    timer_.start();
  }
  void stop() override {
    if (!timer_.isActive()) return;
    timer_.stop();
    // Emitted from the event loop rather than inside stop(), so listeners see it only after stop()
    // has returned. A stop with nothing playing emits nothing.
    QTimer::singleShot(0, this, [this] { emit finished(); });
  }
  bool isPlaying() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

// User plus system time of the whole process. Seconds and microseconds are summed apart, e.g. 1 s
// 600000 µs plus 0 s 500000 µs gives 1 + 1.1 = 2.1 s.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Falls back to 60 when the variable is unset, not a number, zero or negative.
int alertSeconds() {
  bool ok = false;
  const int s = qEnvironmentVariableIntValue("OSTRELA_ALERT_SECONDS", &ok);
  return ok && s > 0 ? s : 60;
}

void writeWave(const QString& path, int ms) {
  // 16-bit mono gives 2 bytes per sample, so 500 ms gives 22050 × 2 × 500 / 1000 = 22050 data
  // bytes of silence.
  const quint32 rate = 22050, bytes = rate * 2 * ms / 1000;
  QByteArray h("RIFF....WAVEfmt ");
  auto put32 = [&h](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    h.append(b, 4);
  };
  auto put16 = [&h](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    h.append(b, 2);
  };
  // The fmt chunk: 16 bytes long, PCM format 1, one channel, the sample rate, byte rate rate × 2,
  // block align 2 and 16 bits per sample.
  put32(16), put16(1), put16(1), put32(rate), put32(rate * 2), put16(2), put16(16);
  h.append("data"), put32(bytes);
  h.append(QByteArray(bytes, 0));
  // The four bytes after "RIFF" get the file length less those first 8 bytes. A 44-byte header
  // plus 22050 data bytes gives 22086.
  qToLittleEndian<quint32>(h.size() - 8, h.data() + 4);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(h);
}

// Every member the panel is built from is declared before form, so all of them exist when form is
// constructed.
struct Alarm {
  explicit Alarm(SoundPlayer& player, const QString& soundDir)
      : form(messages, host, clock, rules, player, testPlayer, nullptr, soundDir) {
    form.load();
    form.Text2->setText(QStringLiteral("30"));
    form.Check1->setChecked(true);
  }
  ProgramState state;
  QuietMessages messages;
  BenchHost host;
  SystemClock clock;
  AlarmRules rules{clock};
  SilentPlayer testPlayer;
  AlarmSettingsPanel form;
};

// Each iteration raises the alert and fails unless it is active. It then runs a nested loop for
// the alert length and scales the processor time to a minute, e.g. 0.5 s over 30 s gives 1.0.
void runAlert(benchmark::State& st, SoundPlayer& player, const QString& soundDir) {
  Alarm alarm(player, soundDir);
  const int seconds = alertSeconds();
  for (auto _ : st) {
    alarm.form.evaluateThresholds();
    alarm.form.alarm().delayTick();
    if (alarm.form.alarm().state().alertActive != 1) st.SkipWithError("no alert");
    const double before = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = processCpuSeconds() - before;
    st.counters["cpu_s_per_min"] = used * 60.0 / seconds;
    st.counters["flash_ticks"] = alarm.form.alarm().state().flashTicks;
    alarm.form.Check1->setChecked(false);
  }
  alarm.form.alarmForm()->hide();
}

void BM_AlertWithSilentPlayer(benchmark::State& st) {
  SilentPlayer player;
  runAlert(st, player, QStringLiteral("/nonexistent"));
}
// One iteration lasts the whole alert, by default a minute.
BENCHMARK(BM_AlertWithSilentPlayer)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AlertWithQtPlayerMissingFile(benchmark::State& st) {
  QtSoundPlayer player;
  runAlert(st, player, QStringLiteral("/nonexistent"));
}
BENCHMARK(BM_AlertWithQtPlayerMissingFile)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AlertWithQtPlayerHalfSecondWave(benchmark::State& st) {
  QTemporaryDir dir;
  writeWave(dir.filePath(QStringLiteral("tmpBleep.$$$")), 500);
  QtSoundPlayer player;
  runAlert(st, player, dir.path());
}
BENCHMARK(BM_AlertWithQtPlayerHalfSecondWave)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ThresholdEvaluation(benchmark::State& st) {
  SilentPlayer player;
  Alarm alarm(player, QStringLiteral("/nonexistent"));
  alarm.form.Text1->setText(QStringLiteral("10"));
  for (auto _ : st) alarm.form.evaluateThresholds();
}
BENCHMARK(BM_ThresholdEvaluation);

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless the caller chose a platform, so a desktop session can still be used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
