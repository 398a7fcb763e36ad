// Runs the monitoring cycle against a simulated sensor with its real one-second
// conversion at the 1.1 s rate and reports the longest time the event loop
// was kept from running. The original froze for the whole conversion.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "alarm/QtSoundPlayer.h"
#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "sensor/SensorFactories.h"
#include "sensor/SensorReader.h"
#include "shared/Clock.h"
#include "shared/UserMessages.h"
#include "vovoviz/Form3.h"

namespace {

class SilentMessages final : public UserMessages {
 public:
  void show(const QString&, const QString&, Icon) override {}
};

void BM_MonitoringStall(benchmark::State& state) {
  const int readings = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    SilentMessages messages;
    SystemClock clock;
    QtSoundPlayer player;
    AppPaths paths{dir.path(), dir.path(), dir.path()};
    OstrelaApp app(
        Services{messages, clock, paths, simulatedSensorFactory(std::nullopt), player, player, nullptr});
    app.start();
    app.mainPanel().show();
    Form3& f3 = app.form3();
    f3.Check2->setChecked(true);
    f3.option_1_sec->click();
    f3.Check3->setChecked(true);
    f3.close();

    int seen = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceLastTurn;
    sinceLastTurn.start();
    QTimer probe;
    probe.setInterval(1);
    qint64 firstGap = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      // The first turn includes the window's first paint, which is start-up, not monitoring.
      if (firstGap == 0)
        firstGap = sinceLastTurn.nsecsElapsed();
      else
        longestGap = std::max(longestGap, sinceLastTurn.nsecsElapsed());
      sinceLastTurn.restart();
    });
    QObject::connect(&f3.MSComm1(), &SensorReader::readingReady, [&] {
      if (++seen == readings) QCoreApplication::quit();
    });
    probe.start();
    QCoreApplication::exec();
    state.counters["longest_stall_ms"] = double(longestGap) / 1e6;
    state.counters["readings"] = seen;
    state.counters["first_paint_ms"] = double(firstGap) / 1e6;
  }
}

}  // namespace

BENCHMARK(BM_MonitoringStall)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
