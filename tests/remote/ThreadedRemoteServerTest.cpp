// The program's remote server: its sockets served on a thread of their own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "remote/TcpRemoteServer.h"

namespace {

using Steady = std::chrono::steady_clock;

// Waits for `done` with a bound while this thread's event loop stays idle:
// only another thread can bring it about.
template <typename Done>
bool waitWithoutEvents(Done done, std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
  const auto until = Steady::now() + bound;
  while (!done()) {
    if (Steady::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A plain socket connected to the port on loopback, or -1.
int connectPlain(quint16 port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return s;
  if (s >= 0) ::close(s);
  return -1;
}

// Reads until `size` bytes came, the peer closed, or the bound passed.
QByteArray readPlain(int s, qsizetype size) {
  QByteArray data;
  const auto until = Steady::now() + std::chrono::seconds(10);
  while (data.size() < size && Steady::now() < until) {
    pollfd one{s, POLLIN, 0};
    if (::poll(&one, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(s, buffer, sizeof buffer);
    if (got <= 0) break;
    data.append(buffer, got);
  }
  return data;
}

struct PlainClients {
  std::vector<int> sockets;
  ~PlainClients() {
    for (int s : sockets) ::close(s);
  }
};

}  // namespace

// The main thread never returns to its event loop here, yet every client is
// taken and gets each reading: accepting and sending happen elsewhere.
TEST(ThreadedRemoteServer, FiftyClientsAreServedFromAThreadOtherThanTheCallers) {
  std::vector<QThread*> admittedOn;
  ThreadedRemoteServer server([&] { return admittedOn.push_back(QThread::currentThread()), true; },
                              [] { return true; });
  QSignalSpy accepted(&server, &RemoteServer::accepted);
  ASSERT_TRUE(server.listen(0));
  EXPECT_NE(server.socketThread(), QThread::currentThread());

  constexpr int Count = 50;
  PlainClients clients;
  for (int i = 0; i < Count; ++i) {
    clients.sockets.push_back(connectPlain(server.serverPort()));
    ASSERT_GE(clients.sockets.back(), 0) << "client " << i;
  }
  ASSERT_TRUE(waitWithoutEvents([&] { return server.connectedClients() == Count; }))
      << server.connectedClients() << " taken";
  server.SendInfo("b21.31");
  server.SendInfo("b21.32");
  for (int i = 0; i < Count; ++i)
    EXPECT_EQ(readPlain(clients.sockets[i], 12), "b21.31b21.32") << "client " << i;
  for (int i = 1; i <= Count; ++i) EXPECT_EQ(server.queuedBytes(i), 0) << "element " << i;

  // The caller hears of each client on its own thread, once it runs its events.
  ASSERT_TRUE(QTest::qWaitFor([&] { return accepted.size() == Count; }, 10000)) << accepted.size();
  EXPECT_EQ(admittedOn, std::vector<QThread*>(Count, QThread::currentThread()));
  std::vector<int> indices;
  for (const QList<QVariant>& signal : accepted) indices.push_back(signal.at(0).toInt());
  std::sort(indices.begin(), indices.end());
  for (int i = 0; i < Count; ++i) EXPECT_EQ(indices[i], i + 1);
}

// Questions see everything handed over before them, as with a server on the
// caller's own thread.
TEST(ThreadedRemoteServer, StoppingIsSeenAtOnceAndTheClientsAreClosed) {
  ThreadedRemoteServer server([] { return true; }, [] { return true; });
  QSignalSpy accepted(&server, &RemoteServer::accepted);
  ASSERT_TRUE(server.listen(0));
  QTcpSocket a, b;
  for (QTcpSocket* client : {&a, &b}) {
    client->connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted.size() == (client == &a ? 1 : 2); }, 5000));
  }
  EXPECT_EQ(server.upperBound(), 2);
  server.closeElements();
  EXPECT_EQ(server.upperBound(), 0);
  QTRY_COMPARE_WITH_TIMEOUT(a.state(), QAbstractSocket::UnconnectedState, 5000);
  QTRY_COMPARE_WITH_TIMEOUT(b.state(), QAbstractSocket::UnconnectedState, 5000);
  server.closeListener();
  EXPECT_FALSE(server.isListening());
}

// While serving is off a request is held unanswered and the caller is not
// told of a client; two servers share one thread.
TEST(ThreadedRemoteServer, RequestsAreHeldWhileServingIsOff) {
  bool admitted = false;
  ThreadedRemoteServer server([&] { return admitted = true; }, [] { return false; });
  ThreadedRemoteServer other([] { return true; }, [] { return true; });
  EXPECT_EQ(server.socketThread(), other.socketThread());
  QSignalSpy accepted(&server, &RemoteServer::accepted);
  ASSERT_TRUE(server.listen(0));
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, server.serverPort());
  ASSERT_TRUE(client.waitForConnected(5000));
  EXPECT_FALSE(accepted.wait(200));
  EXPECT_FALSE(admitted);
  EXPECT_EQ(server.upperBound(), 0);
  server.SendInfo("b21.31");
  EXPECT_FALSE(client.waitForReadyRead(200));
}
