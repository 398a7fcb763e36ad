#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "remote/TcpRemoteServer.h"
#include "support/ChildProcess.h"

namespace {

// A server on an ephemeral loopback port, and plain sockets as its clients.
class RemoteServerFixture : public ::testing::Test {
 protected:
  RemoteServerFixture()
      : server([this] { return admit; }, [this] { return admit; }),
        acceptedSpy(&server, &RemoteServer::accepted) {}

  void SetUp() override { ASSERT_TRUE(server.listen(0)); }

  // Connects a client and waits until the server has made up its mind.
  QTcpSocket* connectClient() {
    auto* socket = new QTcpSocket;
    clients.emplace_back(socket);
    const qsizetype before = acceptedSpy.size();
    socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
    EXPECT_TRUE(socket->waitForConnected(5000));
    if (admit) {
      EXPECT_TRUE(acceptedSpy.size() > before || acceptedSpy.wait(5000));
    }
    return socket;
  }

  QByteArray receive(QTcpSocket* socket, qsizetype size) {
    QByteArray data;
    for (int i = 0; i < 100 && data.size() < size; ++i) {
      if (socket->bytesAvailable() == 0) {
        QSignalSpy arrived(socket, &QTcpSocket::readyRead);
        if (!arrived.wait(1000)) break;
      }
      data += socket->readAll();
    }
    return data;
  }

  int lastAccepted() const { return acceptedSpy.last().at(0).toInt(); }

  bool admit = true;
  TcpRemoteServer server;
  QSignalSpy acceptedSpy;
  std::vector<std::unique_ptr<QTcpSocket>> clients;
};

// Write-like system calls made so far by this thread (write(), and the writes
// that wake an event loop), or -1 where the system does not count them.
qint64 writeCallsOfThisThread() {
  QFile io(QStringLiteral("/proc/thread-self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("syscw:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

}  // namespace

TEST_F(RemoteServerFixture, AFreeElementIsReusedBeforeANewOneIsAdded) {
  connectClient();
  EXPECT_EQ(lastAccepted(), 1);
  QTcpSocket* second = connectClient();
  EXPECT_EQ(lastAccepted(), 2);
  EXPECT_EQ(server.upperBound(), 2);

  clients[0]->disconnectFromHost();
  QTRY_COMPARE_WITH_TIMEOUT(server.elementState(1), QAbstractSocket::UnconnectedState, 5000);
  EXPECT_EQ(server.upperBound(), 2);  // kept for reuse

  QTcpSocket* third = connectClient();
  EXPECT_EQ(lastAccepted(), 1);
  EXPECT_EQ(server.upperBound(), 2);

  server.SendInfo("b21.31");
  EXPECT_EQ(receive(second, 6), "b21.31");
  EXPECT_EQ(receive(third, 6), "b21.31");
}

TEST_F(RemoteServerFixture, SendInfoSkipsClientsThatLeftAndSendsNothingWithoutElements) {
  server.SendInfo("fa70.4");  // no element yet: nothing happens
  QTcpSocket* first = connectClient();
  QTcpSocket* second = connectClient();
  second->disconnectFromHost();
  QTRY_COMPARE_WITH_TIMEOUT(server.elementState(2), QAbstractSocket::UnconnectedState, 5000);
  server.SendInfo("fa70.4");
  server.SendInfo("fa70.5");
  EXPECT_EQ(receive(first, 12), "fa70.4fa70.5");
  EXPECT_EQ(server.queuedBytes(2), 0);
}

TEST_F(RemoteServerFixture, RequestsAreIgnoredWhileServingIsOff) {
  admit = false;
  QTcpSocket* client = connectClient();
  EXPECT_FALSE(acceptedSpy.wait(200));
  EXPECT_EQ(server.upperBound(), 0);
  server.SendInfo("b21.31");
  EXPECT_FALSE(client->waitForReadyRead(200));
}

TEST_F(RemoteServerFixture, StoppingUnloadsEveryElementAndClosesTheClients) {
  QTcpSocket* a = connectClient();
  QTcpSocket* b = connectClient();
  server.closeElements();
  EXPECT_EQ(server.upperBound(), 0);
  EXPECT_TRUE(server.isListening());  // element 0 stays
  QTRY_COMPARE_WITH_TIMEOUT(a->state(), QAbstractSocket::UnconnectedState, 5000);
  QTRY_COMPARE_WITH_TIMEOUT(b->state(), QAbstractSocket::UnconnectedState, 5000);
  server.closeListener();
  EXPECT_FALSE(server.isListening());
}

TEST_F(RemoteServerFixture, AClientThatNeverReadsIsDroppedBeforeItHoldsMoreThanItsShare) {
  QTcpSocket* reader = connectClient();
  qint64 received = 0;
  QObject::connect(reader, &QTcpSocket::readyRead, [&] { received += reader->readAll().size(); });
  QTcpSocket* stuck = connectClient();
  stuck->setReadBufferSize(1);  // reads nothing more, so the system's buffers fill up

  const QByteArray message(1024, '7');
  qint64 mostQueued = 0;
  int sent = 0;
  for (; sent < 100000 && server.elementState(2) == QAbstractSocket::ConnectedState; ++sent) {
    server.SendInfo(message);
    mostQueued = std::max(mostQueued, server.queuedBytes(2));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(server.elementState(2), QAbstractSocket::UnconnectedState);
  EXPECT_LE(mostQueued, RemoteServer::MaxQueuedPerClient);
  EXPECT_EQ(server.elementState(1), QAbstractSocket::ConnectedState);
  QTRY_COMPARE_WITH_TIMEOUT(received, qint64(sent) * message.size(), 10000);
}

TEST(RemoteServer, ListensOnIpv4AndIpv6) {
  TcpRemoteServer server([] { return true; }, [] { return true; });
  ASSERT_TRUE(server.listen(0));
  for (const QHostAddress& address :
       {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
    SCOPED_TRACE(address.toString().toStdString());
    QTcpSocket client;
    client.connectToHost(address, server.serverPort());
    if (!client.waitForConnected(2000) && address.protocol() == QAbstractSocket::IPv6Protocol)
      GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
  }
}

TEST(RemoteServer, APortInUseIsReported) {
  TcpRemoteServer first([] { return true; }, [] { return true; });
  ASSERT_TRUE(first.listen(0));
  TcpRemoteServer second([] { return true; }, [] { return true; });
  EXPECT_FALSE(second.listen(first.serverPort()));
  EXPECT_EQ(second.serverError(), QAbstractSocket::AddressInUseError);
  EXPECT_FALSE(second.errorString().isEmpty());
}

TEST_F(RemoteServerFixture, AReadingCostsAtMostOneWritePerClientAndNothingIsQueued) {
  constexpr int count = 20;
  std::vector<QTcpSocket*> readers;
  for (int i = 0; i < count; ++i) readers.push_back(connectClient());
  if (writeCallsOfThisThread() < 0) GTEST_SKIP() << "the system does not count write calls here";

  for (const QByteArray& message : {QByteArray("b21.31"), QByteArray("b21.32")}) {
    const qint64 before = writeCallsOfThisThread();
    server.SendInfo(message);
    const qint64 calls = writeCallsOfThisThread() - before;
    // Switching a socket's write notifier on and off wakes the event loop
    // with writes of its own; none of that is needed while the system has room.
    EXPECT_LE(calls, count);
    for (int i = 1; i <= count; ++i) EXPECT_EQ(server.queuedBytes(i), 0) << "element " << i;
  }
  for (QTcpSocket* reader : readers) EXPECT_EQ(receive(reader, 12), "b21.31b21.32");
}

TEST_F(RemoteServerFixture, ReadingsQueuedForASlowClientFollowThoseTheSystemTookInOrder) {
  QTcpSocket* slow = connectClient();
  slow->setReadBufferSize(1);  // stops taking from the system until told otherwise

  // Numbered readings until the system's buffers are full and some are queued,
  // then a few more that must wait behind them.
  QByteArray expected;
  int extra = -1;
  for (int n = 0; n < 100000 && extra != 0; ++n) {
    QByteArray message = QByteArray::number(n).rightJustified(8, '0') + QByteArray(992, 'x');
    server.SendInfo(message);
    expected += message;
    if (extra < 0 && server.queuedBytes(1) > 0) extra = 8;
    if (extra > 0) --extra;
  }
  ASSERT_EQ(extra, 0) << "the system never filled up";
  ASSERT_GT(server.queuedBytes(1), 0);
  ASSERT_LT(server.queuedBytes(1), RemoteServer::MaxQueuedPerClient);
  ASSERT_EQ(server.elementState(1), QAbstractSocket::ConnectedState);

  slow->setReadBufferSize(0);
  const QByteArray got = receive(slow, expected.size());
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST_F(RemoteServerFixture, AClientPastTheCapIsClosedAndAFreedPlaceIsTakenAgain) {
  server.setMaxClients(2);
  QTcpSocket* first = connectClient();
  connectClient();
  ASSERT_EQ(server.connectedClients(), 2);

  auto* third = new QTcpSocket;
  clients.emplace_back(third);
  third->connectToHost(QHostAddress::LocalHost, server.serverPort());
  ASSERT_TRUE(QTest::qWaitFor([&] { return third->state() == QAbstractSocket::UnconnectedState; }, 5000));
  EXPECT_EQ(server.connectedClients(), 2);
  EXPECT_EQ(server.upperBound(), 2);

  first->disconnectFromHost();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectedClients() == 1; }, 5000));
  QTcpSocket* fourth = connectClient();
  EXPECT_EQ(lastAccepted(), 1);
  server.SendInfo("b21.31");
  EXPECT_EQ(receive(fourth, 6), "b21.31");
}

namespace {

// Lowers this program's soft limit on open files for a while.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ok_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~OpenFileLimit() { restore(); }
  void restore() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

}  // namespace

// With no descriptor left the server rests instead of failing again at once,
// and takes every waiting client once descriptors are free again.
TEST_F(RemoteServerFixture, RunningOutOfDescriptorsPausesListeningUntilTheyAreBack) {
  constexpr int Clients = 20;
  const quint16 port = server.serverPort();
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  // Plain sockets in a child: they cost this program no descriptor, and the
  // system queues them until the server takes them.
  const pid_t pid = child::start([&] {
    ::close(gate[1]);
    for (int i = 0; i < Clients; ++i) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return 1;
    }
    char c;
    return ::read(gate[0], &c, 1) == 0 ? 0 : 2;  // until the test closes its end
  });
  ::close(gate[0]);
  {
    const auto open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    OpenFileLimit scarce(rlim_t(open) + 3);
    ASSERT_TRUE(scarce.ok());
    // The table is full only once the server has taken what it could; its
    // next accept, in the same pass, has failed.
    const auto full = [] {
      const int probe = ::dup(0);
      if (probe >= 0) ::close(probe);
      return probe < 0 && errno == EMFILE;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !acceptedSpy.isEmpty() && full(); }, 10000))
        << "accepted " << acceptedSpy.size();
    EXPECT_LT(acceptedSpy.size(), Clients);
  }
  // (QTRY_* would only return from the test on failure, unseen by GoogleTest.)
  ASSERT_TRUE(QTest::qWaitFor([&] { return acceptedSpy.size() == Clients; }, 10000))
      << "accepted " << acceptedSpy.size();
  EXPECT_EQ(server.connectedClients(), Clients);
  ::close(gate[1]);
  EXPECT_EQ(child::wait(pid), 0);
}
