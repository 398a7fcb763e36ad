/*
 * Runs MX lookup and MX-based delivery against local test peers: a DNS server started once per
 * suite from kRecords, and a new SMTP server for each case. MxLookup reports through its finished
 * signal a list of exchangers and an error text. CurlMailTransport, given no server, is expected
 * to look up the domain of the first recipient, try the exchangers in preference order, and report
 * success, the host it used and an error text. Every test waits on a QSignalSpy, which runs the Qt
 * event loop while the work proceeds. If the DNS server cannot start, every fixture test is
 * skipped with the reason.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QUdpSocket>

#include "mail/CurlMailTransport.h"
#include "mail/MxLookup.h"
#include "support/MailTestPeers.h"

using namespace std::chrono_literals;

namespace {

// 127.0.0.3 has no SMTP server: connecting there is refused at once.
const QStringList kRecords{
    // Preferred exchanger listed last so the order cannot come from the listing.
    QStringLiteral("--mx-host=order.test,second.order.test,20"),
    QStringLiteral("--mx-host=order.test,third.order.test,30"),
    QStringLiteral("--mx-host=order.test,first.order.test,10"),
    QStringLiteral("--host-record=first.order.test,127.0.0.1"),
    QStringLiteral("--host-record=second.order.test,127.0.0.1"),
    QStringLiteral("--host-record=third.order.test,127.0.0.1"),
    QStringLiteral("--mx-host=fallback.test,live.fallback.test,20"),
    QStringLiteral("--mx-host=fallback.test,dead.fallback.test,10"),
    QStringLiteral("--host-record=live.fallback.test,127.0.0.1"),
    QStringLiteral("--host-record=dead.fallback.test,127.0.0.3"),
    QStringLiteral("--address=/nomx.test/127.0.0.1"),
};

class MxLookupTest : public ::testing::Test {
 protected:
  // The DNS server is shared by the whole suite. start returns an empty string on success, and
  // otherwise the text that SetUp uses to skip each test.
  static void SetUpTestSuite() {
    dns = new DnsTestServer;
    skipReason = dns->start(kRecords);
  }
  static void TearDownTestSuite() {
    delete dns;
    dns = nullptr;
  }
  void SetUp() override {
    if (!skipReason.isEmpty()) GTEST_SKIP() << skipReason.toStdString();
  }

  // Static, so one server outlives the per-test fixture objects.
  static DnsTestServer* dns;
  static QString skipReason;
};

DnsTestServer* MxLookupTest::dns = nullptr;
QString MxLookupTest::skipReason;

// Only the recipients vary between calls. The body has a non-ASCII degree sign and is compared
// byte for byte after delivery.
OutgoingMail mailFor(const QString& to) {
  OutgoingMail m;
  m.from = QStringLiteral("ostrela@lab.test");
  m.to = to;
  m.subject = QStringLiteral("Ostrela Alert");
  m.body = QStringLiteral("Temperature has fallen below 2°C");
  return m;
}

}  // namespace

TEST_F(MxLookupTest, ExchangersComeLowestPreferenceFirstWithTheirAddresses) {
  MxLookup lookup;
  lookup.setNameserver(dns->address());
  // The spy waits twice as long as the lookup timeout, so a finished signal is expected even when
  // the lookup fails.
  lookup.setTimeout(5000);
  QSignalSpy spy(&lookup, &MxLookup::finished);
  lookup.start(QStringLiteral("order.test"));
  ASSERT_TRUE(spy.wait(10000));
  // The first signal argument holds the exchangers and the second holds the error text, which is
  // empty on success.
  const auto found = spy.at(0).at(0).value<QList<MailExchanger>>();
  EXPECT_EQ(spy.at(0).at(1).toString(), "");
  QStringList hosts;
  for (const MailExchanger& e : found) {
    hosts << e.host;
    EXPECT_EQ(e.address, "127.0.0.1");
  }
  // The records list the preferred exchanger last, so this order can only come from the preference
  // values.
  EXPECT_EQ(hosts, (QStringList{"first.order.test", "second.order.test", "third.order.test"}));
}

TEST_F(MxLookupTest, DomainWithoutExchangerReportsAnError) {
  MxLookup lookup;
  lookup.setNameserver(dns->address());
  lookup.setTimeout(5000);
  QSignalSpy spy(&lookup, &MxLookup::finished);
  lookup.start(QStringLiteral("nomx.test"));
  ASSERT_TRUE(spy.wait(10000));
  EXPECT_TRUE(spy.at(0).at(0).value<QList<MailExchanger>>().isEmpty());
  EXPECT_NE(spy.at(0).at(1).toString(), "");
}

TEST_F(MxLookupTest, MailWithoutServerGoesToTheExchangerOfTheFirstRecipient) {
  struct Case {
    const char* to;
    const char* expectedHost;
  };
  // The second case's preferred exchanger refuses connections: the next one takes the mail.
  for (const Case& c : {Case{"alice@order.test, bob@elsewhere.test", "first.order.test"},
                        Case{"carol@fallback.test", "live.fallback.test"}}) {
    SCOPED_TRACE(c.to);
    SmtpTestServer smtp;
    ASSERT_EQ(smtp.start(), "");
    CurlMailTransport transport;
    transport.setNameserver(dns->address());
    // With no port typed, delivery uses this default port, which points every exchanger address at
    // the test SMTP server.
    transport.setDefaultPort(smtp.port());
    transport.setTimeouts(3s, 5s);
    QSignalSpy spy(&transport, &MailTransport::finished);
    transport.send(mailFor(QString::fromUtf8(c.to)));
    // The 15-second wait leaves room for both transport timeouts, including a refused first
    // exchanger.
    ASSERT_TRUE(spy.wait(15000));
    EXPECT_TRUE(spy.at(0).at(0).toBool()) << spy.at(0).at(2).toString().toStdString();
    // The second argument is the host that took the mail, expected without a port suffix.
    EXPECT_EQ(spy.at(0).at(1).toString(), c.expectedHost) << "no port: none was typed";
    const auto messages = smtp.messages();
    // Exactly one message must arrive for the whole mail, even when it has two recipients.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(decodeBase64Field(messages[0], "body"), mailFor({}).body.toUtf8());
  }
}

TEST_F(MxLookupTest, MailToDomainWithoutExchangerFailsWithoutHost) {
  CurlMailTransport transport;
  transport.setNameserver(dns->address());
  transport.setTimeouts(3s, 5s);
  QSignalSpy spy(&transport, &MailTransport::finished);
  transport.send(mailFor(QStringLiteral("dave@nomx.test")));
  ASSERT_TRUE(spy.wait(15000));
  EXPECT_FALSE(spy.at(0).at(0).toBool());
  // No exchanger was found, so no host is reported, but the third argument carries an error.
  EXPECT_EQ(spy.at(0).at(1).toString(), "");
  EXPECT_NE(spy.at(0).at(2).toString(), "");
}

TEST(MxLookupSilentNameserver, LookupAndMailGiveUpWithinTheTimeout) {
  // Binding to port 53 needs root here, so other users skip the test.
  if (::geteuid() != 0) GTEST_SKIP() << "a name server must listen on port 53";
  // Takes the question and never answers.
  QUdpSocket silent;
  QHostAddress address;
  // Up to five random loopback addresses are tried, so that an address whose port 53 is already
  // bound does not stop the test.
  for (int attempt = 0; attempt < 5 && silent.state() != QAbstractSocket::BoundState; ++attempt) {
    address = QHostAddress(QStringLiteral("127.%1.%2.%3")
                               .arg(QRandomGenerator::global()->bounded(2, 250))
                               .arg(QRandomGenerator::global()->bounded(1, 250))
                               .arg(QRandomGenerator::global()->bounded(2, 250)));
    silent.bind(address, 53);
  }
  ASSERT_EQ(silent.state(), QAbstractSocket::BoundState) << silent.errorString().toStdString();

  MxLookup lookup;
  lookup.setNameserver(address);
  // The spy waits ten times longer than this one-second timeout, so the timeout, not the wait,
  // must end the lookup.
  lookup.setTimeout(1000);
  QSignalSpy lookupSpy(&lookup, &MxLookup::finished);
  lookup.start(QStringLiteral("order.test"));
  ASSERT_TRUE(lookupSpy.wait(10000));
  EXPECT_TRUE(lookupSpy.at(0).at(0).value<QList<MailExchanger>>().isEmpty());
  EXPECT_NE(lookupSpy.at(0).at(1).toString(), "");

  CurlMailTransport transport;
  transport.setNameserver(address);
  transport.setTimeouts(1s, 2s);
  QSignalSpy spy(&transport, &MailTransport::finished);
  transport.send(mailFor(QStringLiteral("alice@order.test")));
  ASSERT_TRUE(spy.wait(10000));
  EXPECT_FALSE(spy.at(0).at(0).toBool());
  // An empty host shows that delivery never reached any exchanger.
  EXPECT_EQ(spy.at(0).at(1).toString(), "");
  // A pending datagram proves the question was sent to this address, so the failure comes from the
  // silence and not from a query that was never made.
  EXPECT_TRUE(silent.hasPendingDatagrams()) << "the question reached the silent server";
}
