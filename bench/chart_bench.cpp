#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>

#include "chart/ChartHost.h"
#include "chart/frmGraph.h"
#include "shared/Clock.h"
#include "shared/Formatting.h"
#include "shared/UserMessages.h"

namespace {

// The main panel with a reading that drifts a little each point.
struct BenchHost : ChartHost {
  QString from = "20.50";
  QString to = "68.90";
  bool mainFahrenheitInput() const override { return false; }
  QString mainFromText() const override { return from; }
  QString mainToText() const override { return to; }
  QString mainDecimalsText() const override { return QStringLiteral("2"); }
  QString thermometerTitle() const override { return {}; }
  void next(int i) {
    const double c = 20.5 + (i % 200) / 100.0;
    from = fmt::fixed(c, 2);
    to = fmt::fixed(9.0 / 5.0 * c + 32.0, 2);
  }
};

struct SteppingClock : Clock {
  mutable QDateTime t{QDate(2026, 12, 4), QTime(12, 0, 0)};
  QDateTime now() const override { return t = t.addSecs(1); }
};

struct SilentMessages : UserMessages {
  void show(const QString&, const QString&, Icon) override {}
};

MainPanelValues values(const BenchHost& host) { return {false, host.from, host.to, QStringLiteral("2")}; }

// The chart window shown at its default size, plotting over the long period.
struct ActiveGraph {
  BenchHost host;
  SteppingClock clock;
  SilentMessages messages;
  frmGraph graph{host, messages, clock, QString()};
  ActiveGraph() {
    graph.load();
    graph.OpLong->setChecked(true);
    graph.ChkActivate->setChecked(true);
    graph.show();
  }
};

}  // namespace

// The model's part of one point at 1000 rows: the record enters, every row is
// rebuilt from the texts and the axis is worked out.
static void BM_AddPointModel(benchmark::State& state) {
  BenchHost host;
  ChartModel model;
  model.load(values(host));
  model.activate(false, false);
  QTime now(12, 0, 0);
  model.addPoint(true, false, values(host), now);
  int i = 0;
  for (auto _ : state) {
    host.next(++i);
    now = now.addSecs(1);
    benchmark::DoNotOptimize(model.addPoint(true, false, values(host), now));
  }
}
BENCHMARK(BM_AddPointModel)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The whole add-a-point of the window at 1000 rows: the model, then the
// series, the value axis and the time-axis labels handed to the chart, and the
// chart's own follow-up work that waits in the event queue.
static void BM_AddPointWithChartUpdate(benchmark::State& state) {
  ActiveGraph g;
  for (int i = 0; i < 1000; ++i) {
    g.host.next(i);
    g.graph.Command1();
  }
  QCoreApplication::sendPostedEvents();
  int i = 0;
  for (auto _ : state) {
    g.host.next(++i);
    g.graph.Command1();
    QCoreApplication::sendPostedEvents();
  }
}
BENCHMARK(BM_AddPointWithChartUpdate)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The baseline for the above, in the same window: the naive way of showing a
// new point, the whole series handed over again with every value shifted.
static void BM_NaiveReplaceBaseline(benchmark::State& state) {
  ActiveGraph g;
  for (int i = 0; i < 1000; ++i) {
    g.host.next(i);
    g.graph.Command1();
  }
  QCoreApplication::sendPostedEvents();
  std::vector<double> values;
  for (const QPointF& p : g.graph.series()->points()) values.push_back(p.y());
  int i = 0;
  for (auto _ : state) {
    values.erase(values.begin());
    values.push_back(20.5 + (++i % 200) / 100.0);
    QList<QPointF> points;
    points.reserve(qsizetype(values.size()));
    for (size_t k = 0; k < values.size(); ++k) points.append(QPointF(qreal(k), values[k]));
    g.graph.series()->replace(points);
    QCoreApplication::sendPostedEvents();
  }
}
BENCHMARK(BM_NaiveReplaceBaseline)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One full repaint of the chart at the window's default size, 1000 points.
static void BM_RepaintChart(benchmark::State& state) {
  ActiveGraph g;
  for (int i = 0; i < 1000; ++i) {
    g.host.next(i);
    g.graph.Command1();
  }
  QImage target(g.graph.MSChart1->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&target);
    g.graph.MSChart1->render(&painter);
    painter.end();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RepaintChart)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
