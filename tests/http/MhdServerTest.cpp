/*
 * Runs the server on real loopback sockets and talks raw HTTP to it. The server reads from a
 * shared SnapshotBoard, so a snapshot set after listening is what the next request gets. listen
 * returns one problem string for each address it could not bind, empty when all succeed, and still
 * serves on the others.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "http/HttpSettings.h"
#include "http/MhdServer.h"
#include "support/FreePort.h"
#include "support/RawHttp.h"

namespace {

// No source is set, so the metrics line carries source="".
std::shared_ptr<StatusSnapshot> withSensor(double celsius) {
  auto sensor = std::make_shared<SensorStatus>();
  sensor->name = QStringLiteral("cpu");
  sensor->celsius = celsius;
  sensor->readCelsius = celsius;
  sensor->up = true;
  auto snapshot = std::make_shared<StatusSnapshot>();
  snapshot->sensors.append(sensor);
  return snapshot;
}

// Every address serves the snapshot last set on the board, IPv6 too.
TEST(MhdServer, ServesTheNewestSnapshotOnEveryAddress) {
  auto board = std::make_shared<SnapshotBoard>();
  board->set(withSensor(21.5));
  const quint16 port = freeLoopbackPort();
  HttpSettings settings;
  settings.enabled = true;
  // The same port on IPv4 and IPv6 loopback, each queried in turn below.
  settings.listen = {{QStringLiteral("127.0.0.1"), port}, {QStringLiteral("::1"), port}};
  MhdServer server(board);
  ASSERT_EQ(server.listen(settings), QStringList());
  for (const QHostAddress& host :
       {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
    const rawhttp::Reply r = rawhttp::exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 20000, host);
    EXPECT_EQ(r.status, 200) << host.toString().toStdString();
    EXPECT_TRUE(r.body.contains("ostrela_temperature_celsius{sensor=\"cpu\",source=\"\"} 21.5"));
  }
  // The board is replaced without touching the server, and the next request must show 22.25.
  board->set(withSensor(22.25));
  EXPECT_TRUE(rawhttp::get(port, "/metrics").body.contains("} 22.25\n"));
  const rawhttp::Reply head = rawhttp::exchange(port, "HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  // HEAD answers with the GET status and an empty body.
  EXPECT_TRUE(head.body.isEmpty());
}

TEST(MhdServer, SaysWhichAddressCannotBeBound) {
  // Holding a port in this process makes binding the first address fail, while the second address
  // uses a free port.
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  const quint16 free = freeLoopbackPort();
  HttpSettings settings;
  settings.enabled = true;
  settings.listen = {{QStringLiteral("127.0.0.1"), taken.serverPort()}, {QStringLiteral("127.0.0.1"), free}};
  MhdServer server(std::make_shared<SnapshotBoard>());
  const QStringList problems = server.listen(settings);
  ASSERT_EQ(problems.size(), 1);
  EXPECT_TRUE(
      problems[0].startsWith(QStringLiteral("cannot listen on 127.0.0.1:%1: ").arg(taken.serverPort())))
      << problems[0].toStdString();
  EXPECT_EQ(rawhttp::get(free, "/metrics").status, 200) << "the other address serves";
}

}  // namespace
