// One reading through the monitoring core (the cycle's steps: alarm, log
// line, chart feed, publish) beside the same reading through the desktop's
// panels, which show it on the converter, redraw the thermometer and feed the
// chart window. Both runs take the same readings in the same process, so the
// ratio core_share says what the rules cost of the whole desktop path.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <memory>

#include "SilentMessages.h"
#include "alarm/SoundPlayer.h"
#include "app/AlarmSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "chart/DirectChart.h"
#include "chart/QtChartWindow.h"
#include "monitor/AlarmRules.h"
#include "monitor/MonitorCycle.h"
#include "publish/Publisher.h"
#include "sensor/SensorFactories.h"
#include "shared/Clock.h"
#include "shared/ProgramState.h"
#include "shared/UserMessages.h"

namespace {

class NoSound final : public SoundPlayer {
 public:
  void play(const QString&) override {}
  void stop() override {}
  bool isPlaying() const override { return false; }
};

class CountingPublisher final : public Publisher {
 public:
  void publish(const PublishedReading& r) override { benchmark::DoNotOptimize(r.celsius); }
};

// Readings a little apart, in range of a 30 °C maximum.
remote::Reading nextReading(int i) {
  remote::Reading r;
  r.places = 2;
  r.value = 20.0 + (i % 100) * 0.01;
  r.digitsAfterSeparator = 2;
  return r;
}

MonitorSettings loggingLocally() {
  MonitorSettings s;
  s.fahrenheitInput = false;
  s.places = 2;
  s.local = true;
  s.logEnabled = true;
  s.title = QStringLiteral("Bench");
  return s;
}

void BM_ReadingThroughTheCore(benchmark::State& state) {
  QTemporaryDir dir;
  ProgramState program;
  SystemClock clock;
  AlarmRules rules(clock);
  rules.setSettings(AlarmSettings::fromTexts(true, QStringLiteral("10"), QStringLiteral("30"), true,
                                             QStringLiteral("0"), false));
  CountingPublisher publisher;
  MonitorCycle cycle(program, clock, rules, simulatedSensorFactory(20.0), dir.path());
  QObject::connect(&cycle, &MonitorCycle::readingShown,
                   [](const Reading& r) { benchmark::DoNotOptimize(r.output); });
  cycle.setSettings(loggingLocally());
  cycle.setPublisher(&publisher);
  cycle.chooseLogFile();
  int i = 0;
  for (auto _ : state) cycle.takeServerReading(nextReading(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadingThroughTheCore)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_ReadingThroughThePanels(benchmark::State& state) {
  QTemporaryDir dir;
  SilentMessages messages;
  SystemClock clock;
  NoSound player;
  CountingPublisher publisher;
  Services services{
      messages, clock,  AppPaths{dir.path(), dir.path(), dir.path()}, simulatedSensorFactory(20.0), player,
      player,   nullptr};
  services.chart = directChartFactory();
  services.publisher = &publisher;
  OstrelaApp app(services);
  app.start();
  if (auto* chart = dynamic_cast<QtChartWindow*>(app.loadChart())) chart->Check1->setChecked(true);
  app.monitor().setSettings(loggingLocally());
  app.monitor().chooseLogFile();
  app.alarmSettings().alarm().setSettings(AlarmSettings::fromTexts(
      true, QStringLiteral("10"), QStringLiteral("30"), true, QStringLiteral("0"), false));
  int i = 0;
  for (auto _ : state) app.monitor().takeServerReading(nextReading(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadingThroughThePanels)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
