// Ostrela at its busiest for the given seconds: monitoring a simulated sensor
// at the 1 s rate with its log, the chart window open at the long period and
// plotting 1000 points, and 50 loopback clients served to another process
// (this program started again with --read PORT COUNT) that only reads.
// With OSTRELA_STALL_SERVER_ON_WINDOW_THREAD=1 the server serves its sockets
// on the window's thread, as it once did: the same run's before.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "RunUntil.h"
#include "SilentMessages.h"
#include "sound/QtSoundPlayer.h"
#include "app/MonitoringSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/MainPanel.h"
#include "chart/DirectChart.h"
#include "chart/QtChartWindow.h"
#include "remote/DirectRemote.h"
#include "sensor/SensorFactories.h"
#include "shared/Clock.h"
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

// The clients' process: `count` plain sockets connected to the port, read
// until each is closed; it ends with the program that started it.
int readAsClients(quint16 port, int count) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::vector<pollfd> open;
  for (int i = 0; i < count; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return 1;
    open.push_back({s, POLLIN, 0});
  }
  char buffer[4096];
  while (!open.empty() && ::poll(open.data(), open.size(), -1) >= 0) {
    for (size_t i = open.size(); i-- > 0;) {
      if (!open[i].revents) continue;
      if (::read(open[i].fd, buffer, sizeof buffer) <= 0) {
        ::close(open[i].fd);
        open.erase(open.begin() + long(i));
      }
    }
  }
  return 0;
}

// Starts this program again as the clients' process, without the probe.
pid_t startClients(const char* self, quint16 port, int count) {
  std::vector<std::string> kept;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("OSTRELA_STALL_", 0) != 0) kept.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& entry : kept) env.push_back(entry.data());
  env.push_back(nullptr);
  std::string portText = std::to_string(port), countText = std::to_string(count);
  char read[] = "--read";
  char* argv[] = {const_cast<char*>(self), read, portText.data(), countText.data(), nullptr};
  pid_t pid = -1;
  return posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()) == 0 ? pid : -1;
}

// The remote server on the window's own thread.
RemoteFactory serverOnWindowThread() {
  RemoteFactory factory = directRemoteFactory();
  factory.server = [](std::function<bool()> admit,
                      std::function<bool()> serving) -> std::unique_ptr<RemoteServer> {
    return std::make_unique<TcpRemoteServer>(std::move(admit), std::move(serving));
  };
  return factory;
}

// The program with its real clock, sound, chart window and remote monitoring
// (made in this process, as their modules would make them), a simulated
// sensor, and a temporary folder for everything it writes.
struct Program {
  static Services withModules(Services services) {
    services.chart = directChartFactory();
    const char* before = std::getenv("OSTRELA_STALL_SERVER_ON_WINDOW_THREAD");
    services.remote = before && std::string(before) == "1" ? serverOnWindowThread() : directRemoteFactory();
    return services;
  }

  QTemporaryDir dir;
  SilentMessages messages;
  SystemClock clock;
  QtSoundPlayer player;
  OstrelaApp app{withModules(Services{messages, clock, AppPaths{dir.path(), dir.path(), dir.path()},
                                      simulatedSensorFactory(std::nullopt), player, player, nullptr})};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--read")
    return readAsClients(quint16(atoi(argv[2])), atoi(argv[3]));
  Q_INIT_RESOURCE(resources);
  TracingApplication qapp(argc, argv);
  const int seconds = argc > 1 ? atoi(argv[1]) : 10;
  Program program;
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

  // The clients live in a process of their own, as other programs would: only
  // serving them is this program's work.
  constexpr int clientCount = 50;
  int accepted = 0;
  QObject::connect(&f3.Winsock(), &RemoteServer::accepted, [&] { ++accepted; });
  const pid_t clients = startClients(argv[0], f3.Winsock().serverPort(), clientCount);
  if (clients < 0) {
    std::fprintf(stderr, "the clients' process did not start\n");
    return 1;
  }
  const auto endClients = qScopeGuard([clients] {
    ::kill(clients, SIGTERM);
    ::waitpid(clients, nullptr, 0);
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
