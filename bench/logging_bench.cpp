/*
 * Times one appended log line through LogRecorder: a master file set up in a temporary folder,
 * then the same inputs and fixed timestamp appended on every iteration, so the file keeps growing.
 */
#include <benchmark/benchmark.h>

#include <QLocale>
#include <QTemporaryDir>

#include "logging/LogRecorder.h"

// One cycle's log append: the open, the exclusive lock, the write and the close.
static void BM_LogToFileAppend(benchmark::State& state) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QTemporaryDir dir;
  LogRecorder recorder;
  recorder.MasterFile(dir.path(), "Lab");
  LogInputs in;
  in.fromText = "35.0";
  in.toText = "95.0";
  in.alertEnabled = true;
  in.minText = "10";
  in.maxText = "30";
  in.limits = {10.0, 30.0};
  in.thresholdUnitValue = 35.0;
  in.alertActive = 1;
  const QDateTime now(QDate(2004, 3, 4), QTime(21, 5, 9));
  for (auto _ : state) benchmark::DoNotOptimize(recorder.appendReading(true, in, now));
}
// Nine repetitions, reported only as their aggregates.
BENCHMARK(BM_LogToFileAppend)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
