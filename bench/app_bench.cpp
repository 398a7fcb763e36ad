// Runs the monitoring cycle against a simulated sensor with its real one-second
// conversion at the 1.1 s rate and reports how long the event loop was kept
// busy at a stretch: the longest single event delivery on the UI thread (a
// timer tick, a reading, a paint), which is what a user feels as a frozen
// window. The original froze for the whole conversion on every reading.
//
// The windows' first activation and paint is a one-off cost of start-up, not
// of monitoring: it is reported on its own (first_paint_ms), and the longest
// event is looked for only after it.
//
// On a virtual machine the host may pause the whole guest for tens of
// milliseconds at any moment, and such a pause lands inside whatever event
// happens to run. So the longest delivery of the 1 ms probe timer, which does
// no work at all, is reported beside it as the noise floor, and the median of
// the events that carry a reading shows what the program itself costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "OstrelaInFolder.h"
#include "RunUntil.h"
#include "sound/QtSoundPlayer.h"
#include "app/MonitoringSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/MainPanel.h"
#include "chart/ChartLine.h"
#include "chart/DirectChart.h"
#include "chart/QtChartWindow.h"
#include "remote/DirectRemote.h"
#include "sensor/SensorFactories.h"
#include "sensor/SensorReader.h"
#include "shared/Clock.h"
#include "shared/UserMessages.h"
#include "remote/RemoteServer.h"

namespace {

// Times every event the UI thread's event loop delivers (nested deliveries
// count as part of the outer one).
class TimedApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (QThread::currentThread() != thread() || depth_ > 0) {
      ++depth_;
      const bool handled = QApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    ++depth_;
    QElapsedTimer t;
    t.start();
    const bool handled = QApplication::notify(receiver, event);
    const qint64 ns = t.nsecsElapsed();
    --depth_;
    if (measuring) {
      if (ns > longestNs) {
        longestNs = ns;
        longestType = int(event->type());
        longestReceiver = receiver->metaObject()->className();
      }
      if (receiver == probe) longestProbeNs = std::max(longestProbeNs, ns);
      if (receiver == reader) readingNs.push_back(ns);
    }
    return handled;
  }

  bool measuring = false;
  const QObject* probe = nullptr;
  const QObject* reader = nullptr;
  qint64 longestNs = 0;
  int longestType = 0;  // what the longest event was, to see where it goes
  const char* longestReceiver = "";
  qint64 longestProbeNs = 0;
  std::vector<qint64> readingNs;

 private:
  int depth_ = 0;
};

double ms(qint64 ns) { return double(ns) / 1e6; }

// Notes the first paint of a window.
class PaintWatch final : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// Shows `window` and runs the event loop until it has been painted; returns
// how long that took.
double showAndPaint(QWidget& window) {
  PaintWatch watch;
  window.installEventFilter(&watch);
  QElapsedTimer timer;
  timer.start();
  window.show();
  runUntil([&] { return watch.painted; }, 20000);
  const double elapsed = ms(timer.nsecsElapsed());
  window.removeEventFilter(&watch);
  return elapsed;
}

// The program started in a temporary folder, its main panel shown and painted.
struct StartedProgram : OstrelaInFolder {
  double firstPaintMs = 0;
  StartedProgram() {
    app.start();
    firstPaintMs = showAndPaint(app.mainPanel());
  }
};

// Runs `readings` monitoring cycles and reports the longest event among them.
void measureReadings(benchmark::State& state, MonitoringSettingsPanel& f3, int readings) {
  auto* timing = static_cast<TimedApplication*>(QCoreApplication::instance());
  QTimer probe;
  probe.setInterval(1);
  probe.setTimerType(Qt::PreciseTimer);
  int seen = 0;
  const QMetaObject::Connection counting = QObject::connect(&f3.MSComm1(), &SensorReader::readingReady, [&] {
    if (++seen == readings) QCoreApplication::exit(0);
  });
  timing->probe = &probe;
  timing->reader = &f3.MSComm1();
  timing->longestNs = timing->longestProbeNs = 0;
  timing->readingNs.clear();
  timing->measuring = true;
  probe.start();
  // A cycle that stops delivering must not hang the run.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(0); });
  guard.start(readings * 5000);
  QCoreApplication::exec();
  timing->measuring = false;
  QObject::disconnect(counting);

  std::vector<qint64> sorted = timing->readingNs;
  std::sort(sorted.begin(), sorted.end());
  state.counters["longest_event_ms"] = ms(timing->longestNs);
  state.counters["longest_event_type"] = timing->longestType;
  state.SetLabel(timing->longestReceiver);
  state.counters["noise_floor_ms"] = ms(timing->longestProbeNs);
  state.counters["reading_median_ms"] = sorted.empty() ? 0.0 : ms(sorted[sorted.size() / 2]);
  state.counters["readings"] = seen;
  if (seen < readings) state.SkipWithError("the readings stopped");
}

// Local monitoring at the 1.1 s rate with its log, as the settings panel is
// left; `serving` adds the remote server on any free port.
void monitorLocally(MonitoringSettingsPanel& f3, bool serving) {
  f3.Check2->setChecked(true);
  f3.option_1_sec->click();
  f3.Check3->setChecked(true);
  if (serving) {
    f3.ChkRemMon->setChecked(true);
    f3.OpServer->setChecked(true);
    f3.setRemotePort(0);
  }
  f3.close();
}

void BM_MonitoringStall(benchmark::State& state) {
  const int readings = static_cast<int>(state.range(0));
  for (auto _ : state) {
    StartedProgram program;
    MonitoringSettingsPanel& f3 = program.app.monitoringSettings();
    monitorLocally(f3, false);
    state.counters["first_paint_ms"] = program.firstPaintMs;
    measureReadings(state, f3, readings);
  }
}

// The busiest monitoring there is: the chart window open at 1000 points and
// 50 clients served, while the readings keep coming.
void BM_ChartAndClientsStall(benchmark::State& state) {
  const int readings = static_cast<int>(state.range(0));
  constexpr int clientCount = 50;
  for (auto _ : state) {
    StartedProgram program;
    MonitoringSettingsPanel& f3 = program.app.monitoringSettings();
    monitorLocally(f3, true);
    if (!f3.Winsock().isListening()) {
      state.SkipWithError("the server did not listen");
      return;
    }

    QtChartWindow& graph = static_cast<QtChartWindow&>(*program.app.loadChart());
    graph.OpLong->setChecked(true);
    graph.ChkActivate->setChecked(true);
    const double chartPaintMs = showAndPaint(graph);
    MainPanel& panel = program.app.mainPanel();
    for (int i = 0; i < 1000; ++i) {
      panel.Text1->setText(QString::number(20.5 + (i % 40) / 20.0, 'f', 2));
      graph.Command1();
    }

    std::vector<std::unique_ptr<QTcpSocket>> clients;
    int accepted = 0;
    QObject::connect(&f3.Winsock(), &RemoteServer::accepted, [&] { ++accepted; });
    qint64 received = 0;
    for (int i = 0; i < clientCount; ++i) {
      auto client = std::make_unique<QTcpSocket>();
      QObject::connect(client.get(), &QTcpSocket::readyRead,
                       [&received, c = client.get()] { received += c->readAll().size(); });
      client->connectToHost(QHostAddress::LocalHost, f3.Winsock().serverPort());
      clients.push_back(std::move(client));
    }
    if (!runUntil([&] { return accepted == clientCount; }, 20000)) {
      state.SkipWithError("the clients did not connect");
      return;
    }

    state.counters["first_paint_ms"] = program.firstPaintMs;
    state.counters["chart_first_paint_ms"] = chartPaintMs;
    measureReadings(state, f3, readings);
    state.counters["points"] = double(graph.line()->count());
    state.counters["bytes_to_clients"] = double(received);
  }
}

}  // namespace

BENCHMARK(BM_MonitoringStall)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChartAndClientsStall)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

// One step of a mercury drag at the panel's own size: the mouse move handled
// (height to value, both boxes written, the scales rebuilt) and the picture
// repainted. A 1000 Hz mouse needs it well under a millisecond.
void BM_DragStep(benchmark::State& state) {
  StartedProgram program;
  MainPanel& panel = program.app.mainPanel();
  panel.Text1->setText(QStringLiteral("50"));
  panel.Command1_Click();

  ThermometerPicture* picture = panel.PicTherm;
  const double height = picture->height();
  auto send = [&](QEvent::Type type, double y, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF at(picture->width() / 2.0, y);
    QMouseEvent event(type, at, picture->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &event);
  };
  send(QEvent::MouseButtonPress, height * 0.5, Qt::LeftButton, Qt::LeftButton);
  // Up and down the scale a pixel at a time, as a hand drags.
  const double top = (1.15 - 0.99) / 1.48 * height, bottom = (1.15 - 0.01) / 1.48 * height;
  double y = bottom;
  double step = -1.0;
  for (auto _ : state) {
    send(QEvent::MouseMove, y, Qt::NoButton, Qt::LeftButton);
    picture->repaint();
    y += step;
    if (y <= top || y >= bottom) step = -step;
  }
  send(QEvent::MouseButtonRelease, y, Qt::LeftButton, Qt::NoButton);
  benchmark::DoNotOptimize(panel.Text1->text());
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The macro must stand outside any namespace.
static void registerResources() { Q_INIT_RESOURCE(resources); }

int main(int argc, char** argv) {
  registerResources();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TimedApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
