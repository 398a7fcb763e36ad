#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <ctime>
#include <vector>

#include "SilentMessages.h"
#include "chart/ChartHost.h"
#include "chart/ChartLine.h"
#include "chart/QtChartWindow.h"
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

MainPanelValues values(const BenchHost& host) { return {false, host.from, host.to, QStringLiteral("2")}; }

// The chart window shown at its default size, plotting over the long period.
struct ActiveGraph {
  BenchHost host;
  SteppingClock clock;
  SilentMessages messages;
  QtChartWindow graph{host, messages, clock, QString()};
  ActiveGraph() {
    graph.load();
    graph.OpLong->setChecked(true);
    graph.ChkActivate->setChecked(true);
    graph.show();
  }
};

// The baseline of adding a point: a chart window of the same kind, size and
// antialiasing whose line is Qt Charts' own series (same pen, same axes),
// handed every point again. Its own line is hidden.
struct NaiveGraph : ActiveGraph {
  QLineSeries* series = new QLineSeries;
  NaiveGraph() {
    graph.line()->hide();
    graph.chart()->addSeries(series);
    series->attachAxis(graph.timeAxis());
    series->attachAxis(graph.valueAxis());
    series->setPen(graph.line()->pen());
  }
};

// Renders the chart view into `target` and counts the pixels of the line's
// colour: a benchmark of drawing or of showing points must have its line drawn.
int renderedLinePixels(const QtChartWindow& graph, QImage& target) {
  {
    QPainter painter(&target);
    graph.MSChart1->render(&painter);
  }
  const QRgb colour = graph.line()->pen().color().rgba();
  int count = 0;
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x) count += target.pixel(x, y) == colour;
  return count;
}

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

// Adding a point beside its baseline, turn about in one loop so that a busy
// machine weighs on both alike: the naive way of showing a new point hands the
// whole series over again with every value shifted, to a QLineSeries in a
// second window of the same kind. Each side's median is its own thread's
// processor time.
static void BM_AddPointAgainstNaiveReplace(benchmark::State& state) {
  ActiveGraph ours;
  NaiveGraph naive;
  for (int i = 0; i < 1000; ++i) {
    ours.host.next(i);
    ours.graph.Command1();
    naive.host.next(i);
    naive.graph.Command1();
  }
  naive.series->replace(naive.graph.line()->points());
  QCoreApplication::sendPostedEvents();
  std::vector<double> values;
  for (const QPointF& p : naive.graph.line()->points()) values.push_back(p.y());
  for (const ActiveGraph* g : {static_cast<ActiveGraph*>(&ours), static_cast<ActiveGraph*>(&naive)}) {
    QImage picture(g->graph.MSChart1->size(), QImage::Format_ARGB32_Premultiplied);
    if (renderedLinePixels(g->graph, picture) < 500) {
      state.SkipWithError("a line is not in its picture");
      return;
    }
  }

  auto threadNs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
  };
  std::vector<double> oursUs;
  std::vector<double> naiveUs;
  int i = 0;
  for (auto _ : state) {
    ++i;
    ours.host.next(i);  // the main panel's new reading, written before the chart is told
    double start = threadNs();
    ours.graph.Command1();
    QCoreApplication::sendPostedEvents();
    oursUs.push_back((threadNs() - start) / 1e3);

    start = threadNs();
    values.erase(values.begin());
    values.push_back(20.5 + (i % 200) / 100.0);
    QList<QPointF> points;
    points.reserve(qsizetype(values.size()));
    for (size_t k = 0; k < values.size(); ++k) points.append(QPointF(qreal(k), values[k]));
    naive.series->replace(points);
    QCoreApplication::sendPostedEvents();
    naiveUs.push_back((threadNs() - start) / 1e3);
  }
  std::sort(oursUs.begin(), oursUs.end());
  std::sort(naiveUs.begin(), naiveUs.end());
  const double oursMedian = oursUs[oursUs.size() / 2];
  const double naiveMedian = naiveUs[naiveUs.size() / 2];
  state.counters["add_point_us"] = oursMedian;
  state.counters["naive_replace_us"] = naiveMedian;
  state.counters["ratio"] = oursMedian / naiveMedian;
}
BENCHMARK(BM_AddPointAgainstNaiveReplace)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// One full repaint of the chart at the window's default size, 1000 points.
static void BM_RepaintChart(benchmark::State& state) {
  ActiveGraph g;
  for (int i = 0; i < 1000; ++i) {
    g.host.next(i);
    g.graph.Command1();
  }
  QCoreApplication::sendPostedEvents();  // the chart laid out, the line mapped over it
  QImage target(g.graph.MSChart1->size(), QImage::Format_ARGB32_Premultiplied);
  const int linePixels = renderedLinePixels(g.graph, target);
  if (linePixels < 500) {
    state.SkipWithError("the line is not in the picture");
    return;
  }
  state.counters["line_pixels"] = linePixels;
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
