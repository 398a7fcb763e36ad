// Ostrela at its busiest for the given seconds: monitoring a simulated sensor
// at the 1 s rate with its log, the chart window open and plotting 1000
// points, and 50 loopback clients served.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "OstrelaInFolder.h"
#include "RunUntil.h"
#include "app/MonitoringSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/MainPanel.h"
#include "chart/QtChartWindow.h"
#include "remote/RemoteServer.h"

namespace {

// With OSTRELA_STALL_TRACE set, every event delivery on the main thread (at
// any depth) that held it longer than that many milliseconds without waiting
// in a nested event loop goes to stderr with the time it ended, its processor
// time, its receiver and its event type: where the stalls come from.
class TracingApplication final : public QApplication {
 public:
  TracingApplication(int& argc, char** argv) : QApplication(argc, argv) {
    if (const char* ms = std::getenv("OSTRELA_STALL_TRACE")) traceOverMs_ = std::atof(ms);
  }
  bool notify(QObject* receiver, QEvent* event) override {
    // Other threads' deliveries (the sensor's one-second wait) hold no window.
    if (traceOverMs_ <= 0 || QThread::currentThread() != thread())
      return QApplication::notify(receiver, event);
    const int type = event->type();
    const auto began = std::chrono::steady_clock::now();
    const double cpuBefore = threadCpuMs();
    // A delivery that ran a nested event loop (the reading's one-second wait)
    // waited rather than held the thread.
    const int level = QThread::currentThread()->loopLevel();
    const int deepestOutside = std::exchange(deepestLevel_, level);
    const bool done = QApplication::notify(receiver, event);
    const bool nested = deepestLevel_ > level;
    deepestLevel_ = std::max(deepestOutside, deepestLevel_);
    const auto ended = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(ended - began).count();
    if (ms > traceOverMs_ && !nested) {
      const QObject* named = receiver;
      while (named && named->objectName().isEmpty() && named->parent()) named = named->parent();
      std::fprintf(stderr, "%.3f held %.2f ms (on the processor %.2f ms): event %d to %s (%s)\n",
                   std::chrono::duration<double>(ended.time_since_epoch()).count(), ms,
                   threadCpuMs() - cpuBefore, type, receiver->metaObject()->className(),
                   named ? qPrintable(named->objectName()) : "");
    }
    return done;
  }

 private:
  static double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
  }
  double traceOverMs_ = 0;
  int deepestLevel_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Q_INIT_RESOURCE(resources);
  TracingApplication qapp(argc, argv);
  const int seconds = argc > 1 ? atoi(argv[1]) : 10;
  OstrelaInFolder program;
  OstrelaApp& app = program.app;
  app.start();
  app.mainPanel().show();

  MonitoringSettingsPanel& f3 = app.monitoringSettings();
  f3.Check2->setChecked(true);
  f3.option_1_sec->click();
  f3.Check3->setChecked(true);
  f3.ChkRemMon->setChecked(true);
  f3.OpServer->setChecked(true);
  f3.setRemotePort(0);
  f3.close();
  if (!f3.Winsock().isListening()) {
    std::fprintf(stderr, "the server did not listen\n");
    return 1;
  }

  QtChartWindow& graph = static_cast<QtChartWindow&>(*app.loadChart());
  graph.OpLong->setChecked(true);
  graph.ChkActivate->setChecked(true);
  graph.show();
  MainPanel& panel = app.mainPanel();
  for (int i = 0; i < 1000; ++i) {
    panel.Text1->setText(QString::number(20.5 + (i % 40) / 20.0, 'f', 2));
    graph.Command1();
  }

  // The clients live on a thread of their own, as other programs would: only
  // serving them is the main thread's work.
  constexpr int clientCount = 50;
  int accepted = 0;
  QObject::connect(&f3.Winsock(), &RemoteServer::accepted, [&] { ++accepted; });
  QThread clientThread;
  clientThread.start();
  QObject clientHome;
  clientHome.moveToThread(&clientThread);
  const quint16 port = f3.Winsock().serverPort();
  QMetaObject::invokeMethod(&clientHome, [&clientHome, port] {
    for (int i = 0; i < clientCount; ++i) {
      auto* client = new QTcpSocket(&clientHome);
      QObject::connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
      client->connectToHost(QHostAddress::LocalHost, port);
    }
  });
  const auto endClients = qScopeGuard([&] {
    QMetaObject::invokeMethod(
        &clientHome, [&clientHome] { qDeleteAll(clientHome.children()); }, Qt::BlockingQueuedConnection);
    clientThread.quit();
    clientThread.wait();
  });
  if (!runUntil([&] { return accepted == clientCount; }, 20000)) {
    std::fprintf(stderr, "the clients did not connect\n");
    return 1;
  }
  // exit(), not quit(): quit() asks the windows to close, and the chart
  // window only hides.
  QTimer::singleShot(seconds * 1000, &qapp, [] { QCoreApplication::exit(0); });
  return qapp.exec();
}
