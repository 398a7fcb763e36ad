/*
 * Runs RemoteClient against real loopback sockets: mapping socket errors and states to numbers and
 * short words, a refused connection, a clean close by the server, and reading through a bounded
 * socket buffer. Peer gives a test one accepted connection to write to or close, and deadPort
 * gives a port with no listener. The socket tests wait in the event loop, since connecting and
 * reading only progress there.
 */
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "vovoviz/RemoteClient.h"

namespace {

// A loopback port where nothing listens.
quint16 deadPort() {
  // Port 0 lets the system pick a free port, and the probe closes it when destroyed on return, so
  // the caller gets a port with no listener.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// A plain server on loopback whose one accepted connection the test drives.
struct Peer {
  // Port 0 again; tests read the chosen port back from serverPort(). Any accepts both the IPv4 and
  // the IPv6 loopback connections the tests make.
  Peer() { server.listen(QHostAddress::Any, 0); }
  // The client connects from the event loop (a name is looked up first), so wait in it.
  QTcpSocket* accept() {
    if (!server.hasPendingConnections()) QSignalSpy(&server, &QTcpServer::newConnection).wait(5000);
    // Null if nothing connected within five seconds; callers check it.
    return server.nextPendingConnection();
  }
  QTcpServer server;
};

}  // namespace

TEST(RemoteClient, QtsErrorsGetTheStatusWordsOfTheSocketErrorNumbers) {
  struct Case {
    QAbstractSocket::SocketError error;
    const char* text;
    int number;
    const char* word;
  } cases[] = {
      {QAbstractSocket::ConnectionRefusedError, "", 10061, "refused"},
      {QAbstractSocket::HostNotFoundError, "", 11001, "hostnofnd"},
      {QAbstractSocket::SocketTimeoutError, "", 10060, "timeout"},
      {QAbstractSocket::NetworkError, "Network unreachable", 10051, "netnoreach"},
      {QAbstractSocket::NetworkError, "Connection timed out", 10060, "timeout"},
      {QAbstractSocket::NetworkError, "something else", 10050, "netwkdown"},
      {QAbstractSocket::RemoteHostClosedError, "", 10054, "connreset"},
      {QAbstractSocket::SocketAccessError, "", 10013, "noaccess"},
      {QAbstractSocket::AddressInUseError, "", 10048, "addrinuse"},
      {QAbstractSocket::ProxyAuthenticationRequiredError, "", 0, "unknerror"},
      {QAbstractSocket::UnknownSocketError, "", 0, "unknerror"},
  };
  // NetworkError is the one error whose number depends on its text: "Network unreachable" gives
  // 10051, "Connection timed out" the same 10060 as SocketTimeoutError, anything else 10050.
  // Errors with no number of their own get 0, whose word is "unknerror".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const int number = RemoteClient::errorNumber(c.error, QString::fromLatin1(c.text));
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(RemoteClient::errorWord(number), c.word);
  }
  // errorWord knows numbers that no listed error produces, and gives "unknerror" for one it
  // doesn't know.
  EXPECT_EQ(RemoteClient::errorWord(10109), "typenofnd");
  EXPECT_EQ(RemoteClient::errorWord(12345), "unknerror");
  EXPECT_EQ(RemoteClient::stateWord(QAbstractSocket::HostLookupState), "resolvinghost");
  EXPECT_EQ(RemoteClient::stateWord(QAbstractSocket::ClosingState), "closing");
}

TEST(RemoteClient, ConnectingWhereNothingListensIsRefused) {
  RemoteClient client;
  // failed carries the number, its word and Qt's own error text, in that order.
  QSignalSpy failed(&client, &RemoteClient::failed);
  client.connectToServer(QStringLiteral("127.0.0.1"), deadPort());
  ASSERT_TRUE(failed.wait(5000));
  EXPECT_EQ(failed[0][0].toInt(), 10061);
  EXPECT_EQ(failed[0][1].toString(), "refused");
  EXPECT_FALSE(failed[0][2].toString().isEmpty());  // Qt's own words for the box
  EXPECT_EQ(client.stateWord(), "closed");
}

TEST(RemoteClient, TheServerLeavingIsNoErrorAndEndsClosed) {
  Peer peer;
  RemoteClient client;
  QSignalSpy failed(&client, &RemoteClient::failed);
  client.connectToServer(QStringLiteral("localhost"), peer.server.serverPort());
  std::unique_ptr<QTcpSocket> served(peer.accept());
  ASSERT_TRUE(served);
  // The client must reach "connected" first, or the later "closed" would prove nothing.
  QTRY_COMPARE_WITH_TIMEOUT(client.stateWord(), QStringLiteral("connected"), 5000);
  served->disconnectFromHost();
  QTRY_COMPARE_WITH_TIMEOUT(client.stateWord(), QStringLiteral("closed"), 5000);
  EXPECT_EQ(failed.size(), 0);
}

TEST(RemoteClient, ReadsTheLatestReadingAndBoundsWhatItLeavesUnread) {
  Peer peer;
  RemoteClient client;
  QSignalSpy arrived(&client, &RemoteClient::dataArrival);
  client.connectToServer(QStringLiteral("::1"), peer.server.serverPort());
  std::unique_ptr<QTcpSocket> served(peer.accept());
  // Without an IPv6 loopback nothing connects, so the test is skipped rather than failed.
  if (!served) GTEST_SKIP() << "no IPv6 loopback here";

  // Nobody reads for a while: the socket keeps no more than its buffer.
  served->write(QByteArray(1 << 20, '5'));
  // A mebibyte, far more than the client buffers; with nobody reading, bytesAvailable stops at
  // ReadBufferSize.
  QTRY_COMPARE_WITH_TIMEOUT(client.bytesAvailable(), RemoteClient::ReadBufferSize, 5000);
  EXPECT_FALSE(client.takeReading());  // all digits, no reading in it
  served->write("fb70.36");
  QTRY_VERIFY_WITH_TIMEOUT(arrived.size() > 0 && client.bytesAvailable() > 0, 5000);
  std::optional<remote::Reading> reading;
  // The reading sits behind the buffered digits, so several calls, each waiting for more data, may
  // pass before takeReading reaches it.
  for (int i = 0; i < 1000 && !reading; ++i) {
    reading = client.takeReading();
    if (!reading) arrived.wait(1000);
  }
  ASSERT_TRUE(reading);
  EXPECT_TRUE(reading->fahrenheit);
  EXPECT_EQ(reading->places, 2);
  EXPECT_DOUBLE_EQ(reading->value, 70.36);
}
