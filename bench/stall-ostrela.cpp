// Ostrela at its busiest for the given seconds: monitoring a simulated sensor
// at the 1 s rate with its log, the chart window open and plotting 1000
// points, and 50 loopback clients served.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "RunUntil.h"
#include "alarm/QtSoundPlayer.h"
#include "app/Form3.h"
#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "chart/DirectChart.h"
#include "chart/frmGraph.h"
#include "remote/DirectRemote.h"
#include "sensor/SensorFactories.h"
#include "shared/Clock.h"
#include "shared/UserMessages.h"
#include "vovoviz/RemoteServer.h"

namespace {

class SilentMessages final : public UserMessages {
 public:
  void show(const QString&, const QString&, Icon) override {}
};

Services withChart(Services services) {
  services.chart = directChartFactory();
  services.remote = directRemoteFactory();
  return services;
}

}  // namespace

int main(int argc, char** argv) {
  Q_INIT_RESOURCE(resources);
  QApplication qapp(argc, argv);
  const int seconds = argc > 1 ? atoi(argv[1]) : 10;
  QTemporaryDir dir;
  SilentMessages messages;
  SystemClock clock;
  QtSoundPlayer player;
  OstrelaApp app{withChart(Services{messages, clock, AppPaths{dir.path(), dir.path(), dir.path()},
                                    simulatedSensorFactory(std::nullopt), player, player, nullptr})};
  app.start();
  app.mainPanel().show();

  Form3& f3 = app.form3();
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

  frmGraph& graph = static_cast<frmGraph&>(*app.loadChart());
  graph.OpLong->setChecked(true);
  graph.ChkActivate->setChecked(true);
  graph.show();
  frmtemperature& panel = app.mainPanel();
  for (int i = 0; i < 1000; ++i) {
    panel.Text1->setText(QString::number(20.5 + (i % 40) / 20.0, 'f', 2));
    graph.Command1();
  }

  constexpr int clientCount = 50;
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  int accepted = 0;
  QObject::connect(&f3.Winsock(), &RemoteServer::accepted, [&] { ++accepted; });
  for (int i = 0; i < clientCount; ++i) {
    auto client = std::make_unique<QTcpSocket>();
    QObject::connect(client.get(), &QTcpSocket::readyRead, [c = client.get()] { c->readAll(); });
    client->connectToHost(QHostAddress::LocalHost, f3.Winsock().serverPort());
    clients.push_back(std::move(client));
  }
  if (!runUntil([&] { return accepted == clientCount; }, 20000)) {
    std::fprintf(stderr, "the clients did not connect\n");
    return 1;
  }
  // exit(), not quit(): quit() asks the windows to close, and the chart
  // window only hides.
  QTimer::singleShot(seconds * 1000, &qapp, [] { QCoreApplication::exit(0); });
  return qapp.exec();
}
