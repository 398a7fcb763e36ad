/*
 * Tests the TCP remote client against a real QTcpServer on loopback. It covers the mapping from Qt
 * socket errors to numbers and status words, refusal where nothing listens, an orderly close
 * compared with a reset, the bound on unread bytes, and a letterless message taken after a quiet
 * time. Peer listens, hands back the one socket it accepted, and the test writes to that socket to
 * feed the client. Results are seen through stateWord, the failed signal (number, word, Qt's
 * text), takeReading and awaitingQuiet.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "remote/TcpRemoteClient.h"
#include "support/FreePort.h"

namespace {

// A plain server on loopback whose one accepted connection the test drives.
struct Peer {
  // Port 0 lets the system choose a free port; the any-address lets both the IPv4 and IPv6
  // loopback reach the server.
  Peer() { server.listen(QHostAddress::Any, 0); }
  // The client connects from the event loop (a name is looked up first), so wait in it.
  QTcpSocket* accept() {
    // The wait happens only when nothing is pending yet; if nothing arrives within 5 s,
    // nextPendingConnection returns null.
    if (!server.hasPendingConnections()) QSignalSpy(&server, &QTcpServer::newConnection).wait(5000);
    return server.nextPendingConnection();
  }
  // The client connected to this peer; nothing when the connection did not come.
  std::unique_ptr<QTcpSocket> attach(RemoteClient& client,
                                     const QString& host = QStringLiteral("127.0.0.1")) {
    client.connectToServer(host, server.serverPort());
    std::unique_ptr<QTcpSocket> served(accept());
    // The server can accept before the client reaches "connected", so the helper waits for that
    // word; on timeout it drops the socket and the caller's ASSERT fails.
    if (served && !QTest::qWaitFor([&] { return client.stateWord() == u"connected"; }, 5000)) served.reset();
    return served;
  }
  QTcpServer server;
};

}  // namespace

TEST(RemoteClient, QtsErrorsGetTheStatusWordsOfTheSocketErrorNumbers) {
  // Each row maps a Qt error and its text to a number, then maps the number to a word.
  // NetworkError is split by its text: "Network unreachable" gives 10051, "Connection timed out"
  // gives 10060 like SocketTimeoutError, and any other text gives 10050. Errors without a number
  // give 0, which maps to "unknerror".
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const int number = RemoteClient::errorNumber(c.error, QString::fromLatin1(c.text));
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(RemoteClient::errorWord(number), c.word);
  }
  // A number that no row produces still has its own word, and an unknown number falls back to
  // "unknerror".
  EXPECT_EQ(RemoteClient::errorWord(10109), "typenofnd");
  EXPECT_EQ(RemoteClient::errorWord(12345), "unknerror");
  EXPECT_EQ(RemoteClient::stateWord(QAbstractSocket::HostLookupState), "resolvinghost");
  EXPECT_EQ(RemoteClient::stateWord(QAbstractSocket::ClosingState), "closing");
}

TEST(RemoteClient, ConnectingWhereNothingListensIsRefused) {
  TcpRemoteClient client;
  QSignalSpy failed(&client, &RemoteClient::failed);
  // The failed signal carries the number, the status word and Qt's message text, in that order.
  client.connectToServer(QStringLiteral("127.0.0.1"), freeLoopbackPort());
  ASSERT_TRUE(failed.wait(5000));
  EXPECT_EQ(failed[0][0].toInt(), 10061);
  EXPECT_EQ(failed[0][1].toString(), "refused");
  EXPECT_FALSE(failed[0][2].toString().isEmpty());  // Qt's own words for the box
  EXPECT_EQ(client.stateWord(), "closed");
}

TEST(RemoteClient, TheServerLeavingIsNoErrorAndEndsClosed) {
  Peer peer;
  TcpRemoteClient client;
  QSignalSpy failed(&client, &RemoteClient::failed);
  // Using "localhost" makes the client look the name up before it connects.
  std::unique_ptr<QTcpSocket> served = peer.attach(client, QStringLiteral("localhost"));
  ASSERT_TRUE(served);
  served->disconnectFromHost();
  QTRY_COMPARE_WITH_TIMEOUT(client.stateWord(), QStringLiteral("closed"), 5000);
  EXPECT_EQ(failed.size(), 0);
}

TEST(RemoteClient, BoundsWhatItLeavesUnreadAndTakesNoReadingFromNoise) {
  Peer peer;
  TcpRemoteClient client;
  // "::1" goes over IPv6; where that is missing, accept returns null and the test is skipped.
  client.connectToServer(QStringLiteral("::1"), peer.server.serverPort());
  std::unique_ptr<QTcpSocket> served(peer.accept());
  if (!served) GTEST_SKIP() << "no IPv6 loopback here";

  // Nobody reads for a while: the socket keeps no more than its buffer.
  served->write(QByteArray(1 << 20, '5'));
  // 1 MiB was sent, but bytesAvailable stops at ReadBufferSize.
  QTRY_COMPARE_WITH_TIMEOUT(client.bytesAvailable(), RemoteClient::ReadBufferSize, 5000);
  // All digits, and no message in them: nothing, not even after a quiet time.
  EXPECT_FALSE(client.takeReading());
  EXPECT_FALSE(client.awaitingQuiet());
  // The noise does not drop the connection.
  EXPECT_EQ(client.stateWord(), "connected");
}

namespace {

// Ends the connection with a reset instead of the usual FIN.
void resetConnection(QTcpSocket& socket) {
  // Linger switched on with a zero timeout makes the close send a reset instead of a FIN.
  const linger abortive{1, 0};
  ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  socket.abort();
}

}  // namespace

TEST(RemoteClient, AResetIsConnresetWhileAnOrderlyCloseIsNoError) {
  // The same flow runs twice; only the reset raises failed, once, with 10054 "connreset".
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    Peer peer;
    TcpRemoteClient client;
    QSignalSpy failed(&client, &RemoteClient::failed);
    std::unique_ptr<QTcpSocket> served = peer.attach(client);
    ASSERT_TRUE(served);
    if (reset)
      resetConnection(*served);
    else
      served->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(client.stateWord(), QStringLiteral("closed"), 5000);
    ASSERT_EQ(failed.size(), reset ? 1 : 0);
    if (reset) {
      EXPECT_EQ(failed[0][0].toInt(), 10054);
      EXPECT_EQ(failed[0][1].toString(), "connreset");
    }
  }
}

TEST(RemoteClient, AMessageWithoutDecimalsLetterIsReadAfterAQuietTime) {
  Peer peer;
  TcpRemoteClient client;
  QSignalSpy arrived(&client, &RemoteClient::dataArrival);
  std::unique_ptr<QTcpSocket> served = peer.attach(client);
  ASSERT_TRUE(served);
  // "21.51" has no decimals letter, so nothing in it tells the client that the number is complete.
  served->write("21.51");
  QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() == 5, 5000);
  // Clearing the spy leaves only the arrival signalled when the quiet time ends.
  arrived.clear();
  EXPECT_FALSE(client.takeReading());  // "2", "21", "21.5" would all read as numbers
  EXPECT_TRUE(client.awaitingQuiet());
  ASSERT_TRUE(arrived.wait(5000));  // nothing more came: the quiet time says it is whole
  const auto reading = client.takeReading();
  ASSERT_TRUE(reading);
  EXPECT_DOUBLE_EQ(reading->value, 21.51);
  // Without a letter the reading carries no place count.
  EXPECT_EQ(reading->places, std::nullopt);
  EXPECT_FALSE(client.awaitingQuiet());
}
