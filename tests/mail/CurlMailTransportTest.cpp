/*
 * Tests CurlMailTransport, which sends an OutgoingMail over SMTP on a worker and reports each send
 * through its finished signal. The transport is run against SmtpTestServer, which records
 * messages, login attempts, stalls and hang-ups as JSON objects. The fixture sets short timeouts
 * and trusts the test certificate. sendAndWait turns one finished signal into a Report and checks
 * that no report comes from inside send(), that the password never appears in an error, and that
 * ok holds exactly when the error is empty. The tests cover headers and encoding, queue order and
 * the queue's bound, STARTTLS and the rules for logging in, refused recipients, shutting down or
 * destroying the transport in the middle of a send, and how an smtp URL is built. One lifetime
 * test runs this binary again in a private mount namespace, with a name server that never answers.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <csignal>

#include "mail/CurlMailTransport.h"
#include "mail/SmtpDelivery.h"
#include "support/MailTestPeers.h"

using namespace std::chrono_literals;

namespace {

// The body has CR LF lines, a degree sign and no final line break; the delivery test checks that
// it arrives byte for byte.
const QString kBody = QStringLiteral(
    "This is an auto-generated notification from Ostrela.\r\n\r\n"
    "Temperature has risen above 25.0°C");
// A distinct password, so that any error text containing it can be found by a plain search.
const QString kPassword = QStringLiteral("s3cret-pass");

OutgoingMail mailTo(const QString& server,
                    const QString& to = QStringLiteral("alice@one.test,  bob@two.test")) {
  OutgoingMail m;
  m.server = server;
  m.from = QStringLiteral("ostrela@lab.test");
  m.to = to;
  m.subject = QStringLiteral("Ostrela Alert for Cold room °");
  m.body = kBody;
  return m;
}

OutgoingMail withLogin(OutgoingMail m) {
  m.loginRequired = true;
  m.userName = QStringLiteral("alice");
  m.password = kPassword;
  return m;
}

// Turns a JSON array into strings; any entry that is not a string becomes an empty string.
QStringList strings(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& x : v.toArray()) out << x.toString();
  return out;
}

// Waits for the transport's report; fails the test after a bound.
struct Report {
  // Stays false when no finished signal comes within 15 s.
  bool arrived = false;
  bool ok = false;
  QString host;
  QString error;
  QStringList refused;
};

class CurlMailTransportTest : public ::testing::Test {
 protected:
  CurlMailTransportTest() {
    transport.setTimeouts(3s, 5s);
    // The test certificate is trusted, so the STARTTLS tests pass certificate checks; the
    // untrusted-certificate test clears it again.
    transport.setCaCertificates(SmtpTestServer::certificateFile());
  }

  Report sendAndWait(const OutgoingMail& mail) {
    QSignalSpy spy(&transport, &MailTransport::finished);
    transport.send(mail);
    Report r;
    EXPECT_FALSE(spy.count()) << "never reports from inside send()";
    // Counts a signal that has already come before waiting up to 15 s for one.
    r.arrived = spy.count() > 0 || spy.wait(15000);
    if (r.arrived) {
      // The arguments of finished are, in order: success, host as typed, error text and the
      // refused addresses.
      r.ok = spy.at(0).at(0).toBool();
      r.host = spy.at(0).at(1).toString();
      r.error = spy.at(0).at(2).toString();
      r.refused = spy.at(0).at(3).toStringList();
      EXPECT_FALSE(r.error.contains(kPassword));
      EXPECT_EQ(r.ok, r.error.isEmpty()) << r.error.toStdString();
    }
    return r;
  }

  CurlMailTransport transport;
};

}  // namespace

TEST_F(CurlMailTransportTest, DeliversTheAlertToEveryRecipientOfTheList) {
  SmtpTestServer server;
  ASSERT_EQ(server.start(), "");
  const Report r = sendAndWait(mailTo(server.hostAndPort()));
  ASSERT_TRUE(r.arrived);
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.host, server.hostAndPort()) << "the host as typed";

  const auto messages = server.messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonObject m = messages[0];
  EXPECT_EQ(m["mail_from"].toString(), "ostrela@lab.test");
  EXPECT_EQ(strings(m["rcpt_tos"]), (QStringList{"alice@one.test", "bob@two.test"}));
  EXPECT_EQ(m["subject"].toString(), "Ostrela Alert for Cold room °");
  EXPECT_EQ(m["from"].toString(), "ostrela@lab.test");
  EXPECT_EQ(m["to"].toString(), "alice@one.test, bob@two.test");
  EXPECT_EQ(m["content_type"].toString(), "text/plain");
  EXPECT_EQ(m["charset"].toString(), "utf-8");
  EXPECT_FALSE(m["date"].toString().isEmpty()) << "Date header parses";
  // The Message-ID ends with the sender's domain.
  EXPECT_TRUE(m["message_id"].toString().endsWith("@lab.test>"));
  EXPECT_TRUE(m["defects"].toArray().isEmpty()) << QJsonDocument(m["defects"].toArray()).toJson().constData();
  EXPECT_EQ(decodeBase64Field(m, "body"), kBody.toUtf8()) << "CR LF lines, degree sign, no final line break";
  // This server offers no STARTTLS and the mail needs no login, so the dialogue stays in plain
  // text and no AUTH is tried.
  EXPECT_FALSE(m["tls"].toBool());
  EXPECT_TRUE(server.authAttempts().isEmpty());
}

TEST_F(CurlMailTransportTest, NamesInTheAddressBoxesArriveAsTyped) {
  SmtpTestServer server;
  ASSERT_EQ(server.start(), "");
  struct Case {
    const char* from;
    const char* to;
    const char* headerFrom;  // as the receiving side reads the header
    const char* headerTo;
    QStringList recipients;
  };
  // Forty é characters make a name too long for a single encoded word in the header.
  const QByteArray longName = QString(40, u'é').toUtf8() + " <long@one.test>, b@two.test";
  // The cases cover non-ASCII display names, a comma inside a name (which must be quoted), quotes
  // to escape, a domain given in non-ASCII letters that arrives in its ASCII form, and an encoded
  // word typed by the user that is kept as it is. The long name's header is checked apart, below.
  const Case cases[] = {
      {"Kühlraum Alarm <alarm@lab.test>",
       "Zoë Ünal <zoe@one.test>, bob@two.test",
       "Kühlraum Alarm <alarm@lab.test>",
       "Zoë Ünal <zoe@one.test>, bob@two.test",
       {"zoe@one.test", "bob@two.test"}},
      {"Lab, Cold room <alarm@lab.test>",
       "\"Night \\\"shift\\\"\" <night@one.test>",
       "\"Lab, Cold room\" <alarm@lab.test>",
       "\"Night \\\"shift\\\"\" <night@one.test>",
       {"night@one.test"}},
      {"alarm@lab.test",
       "Ünal <u@bücher.test>",
       "alarm@lab.test",
       "Ünal <u@xn--bcher-kva.test>",
       {"u@xn--bcher-kva.test"}},
      {"Alarm =?UTF-8?B?w7w=?= <alarm@lab.test>",
       longName.constData(),
       "Alarm =?UTF-8?B?w7w=?= <alarm@lab.test>",
       nullptr,
       {"long@one.test", "b@two.test"}},
  };
  // Each case is sent on its own to one server, which keeps the messages in the order they
  // arrived, so messages[i] matches cases[i].
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    OutgoingMail mail = mailTo(server.hostAndPort(), QString::fromUtf8(c.to));
    mail.from = QString::fromUtf8(c.from);
    const Report r = sendAndWait(mail);
    ASSERT_TRUE(r.arrived);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
  }
  const auto messages = server.messages();
  ASSERT_EQ(messages.size(), int(std::size(cases)));
  for (int i = 0; i < messages.size(); ++i) {
    const QJsonObject m = messages[i];
    const Case& c = cases[i];
    SCOPED_TRACE(c.to);
    EXPECT_TRUE(m["defects"].toArray().isEmpty())
        << QJsonDocument(m["defects"].toArray()).toJson().constData();
    EXPECT_EQ(m["from"].toString(), QString::fromUtf8(c.headerFrom));
    if (c.headerTo) {
      EXPECT_EQ(m["to"].toString(), QString::fromUtf8(c.headerTo));
    }
    EXPECT_EQ(strings(m["rcpt_tos"]), c.recipients);
    // Splitting on '\n' leaves the CR on each line, so 79 bytes means 78 characters plus CR. Every
    // byte must be 7-bit.
    for (const QByteArray& line : decodeBase64Field(m, "raw").split('\n')) {
      EXPECT_LE(line.size(), 79) << line.constData();
      for (char ch : line) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "7-bit: " << line.constData();
    }
  }
  // A long name is folded into several encoded words; this reader shows a
  // blank where they meet.
  EXPECT_TRUE(messages[3]["to"].toString().remove(u' ').startsWith(QString(40, u'é') + "<long@one.test>"))
      << messages[3]["to"].toString().toStdString();
}

TEST_F(CurlMailTransportTest, QueuedMailsGoOutInOrder) {
  SmtpTestServer server;
  ASSERT_EQ(server.start(), "");
  QSignalSpy spy(&transport, &MailTransport::finished);
  // All three are handed over before any report comes; the server must receive them by subject in
  // that order.
  for (int i = 1; i <= 3; ++i) {
    OutgoingMail m = mailTo(server.hostAndPort(), QStringLiteral("alice@one.test"));
    m.subject = QStringLiteral("Mail %1").arg(i);
    transport.send(m);
  }
  ASSERT_TRUE(waitUntil([&] { return spy.count() == 3; }, 20000));
  for (const auto& call : spy) EXPECT_TRUE(call.at(0).toBool()) << call.at(2).toString().toStdString();
  const auto messages = server.messages();
  ASSERT_EQ(messages.size(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(messages[i]["subject"].toString(), QStringLiteral("Mail %1").arg(i + 1));
}

// A mail server that is down for hours must not hold days of alerts: past the
// bound the oldest waiting mail is given up, said, and the rest go out in order.
TEST_F(CurlMailTransportTest, TheQueueKeepsTheNewestWaitingMails) {
  SmtpTestServer server;
  ASSERT_EQ(server.start(), "");
  QSignalSpy dropped(&transport, &MailTransport::droppedOldest);
  QSignalSpy finished(&transport, &MailTransport::finished);
  // Two more mails than the queue's bound. The drops are counted right after the loop, with no
  // event loop run in between, so they happen within send(), and they name Mails 1 and 2.
  const int total = MailTransport::MaxWaiting + 2;
  for (int i = 1; i <= total; ++i) {
    OutgoingMail m = mailTo(server.hostAndPort(), QStringLiteral("alice@one.test"));
    m.subject = QStringLiteral("Mail %1").arg(i);
    transport.send(m);
  }
  ASSERT_EQ(dropped.count(), 2);
  EXPECT_EQ(dropped.at(0).at(0).toString(), "Mail 1");
  EXPECT_EQ(dropped.at(1).at(0).toString(), "Mail 2");
  // Only MaxWaiting reports come, from Mail 3 up to the last one.
  ASSERT_TRUE(waitUntil([&] { return finished.count() == MailTransport::MaxWaiting; }, 60000));
  const auto messages = server.messages();
  ASSERT_EQ(messages.size(), MailTransport::MaxWaiting);
  EXPECT_EQ(messages.front()["subject"].toString(), "Mail 3");
  EXPECT_EQ(messages.back()["subject"].toString(), QStringLiteral("Mail %1").arg(total));
}

TEST_F(CurlMailTransportTest, StartTlsIsUsedWheneverOfferedAndCarriesTheLogin) {
  ASSERT_NE(SmtpTestServer::certificateFile(), "") << "openssl could not make a certificate";
  struct Case {
    const char* name;
    bool login;
  };
  // With and without login, a server offering STARTTLS is always spoken to inside TLS. With login
  // there is exactly one AUTH attempt, made inside TLS and accepted.
  for (const Case& c : {Case{"without login", false}, Case{"with login", true}}) {
    SCOPED_TRACE(c.name);
    SmtpTestServer server;
    SmtpServerOptions options;
    options.startTls = true;
    if (c.login) {
      options.authUser = QStringLiteral("alice");
      options.authPassword = kPassword;
    }
    ASSERT_EQ(server.start(options), "");
    OutgoingMail mail = mailTo(server.hostAndPort());
    if (c.login) mail = withLogin(mail);
    const Report r = sendAndWait(mail);
    ASSERT_TRUE(r.arrived);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0]["tls"].toBool());
    EXPECT_EQ(messages[0]["authenticated"].toBool(), c.login);
    EXPECT_EQ(decodeBase64Field(messages[0], "body"), kBody.toUtf8());
    const auto auth = server.authAttempts();
    ASSERT_EQ(auth.size(), c.login ? 1 : 0);
    if (c.login) {
      EXPECT_EQ(auth[0]["login"].toString(), "alice");
      EXPECT_TRUE(auth[0]["tls"].toBool());
      EXPECT_TRUE(auth[0]["ok"].toBool());
    }
  }
}

TEST_F(CurlMailTransportTest, LoginIsNeverSentWithoutEncryption) {
  SmtpTestServer server;
  SmtpServerOptions options;
  options.authUser = QStringLiteral("alice");
  options.authPassword = kPassword;  // offered in the clear by this server
  // The server offers AUTH without TLS, so the transport must give up before sending either the
  // login or the mail.
  ASSERT_EQ(server.start(options), "");
  const Report r = sendAndWait(withLogin(mailTo(server.hostAndPort())));
  ASSERT_TRUE(r.arrived);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.host, server.hostAndPort());
  EXPECT_TRUE(server.authAttempts().isEmpty()) << "no AUTH over plain text";
  EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(CurlMailTransportTest, LoginIsNeverSentToAnUntrustedCertificate) {
  ASSERT_NE(SmtpTestServer::certificateFile(), "");
  SmtpTestServer server;
  SmtpServerOptions options;
  options.startTls = true;
  options.authUser = QStringLiteral("alice");
  options.authPassword = kPassword;
  ASSERT_EQ(server.start(options), "");
  transport.setCaCertificates(QString());  // the test certificate is now just a stranger's
  const Report r = sendAndWait(withLogin(mailTo(server.hostAndPort())));
  ASSERT_TRUE(r.arrived);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(server.authAttempts().isEmpty());
  EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(CurlMailTransportTest, WrongPasswordFailsWithoutRevealingIt) {
  SmtpTestServer server;
  SmtpServerOptions options;
  options.startTls = true;
  options.authUser = QStringLiteral("alice");
  options.authPassword = QStringLiteral("another");
  ASSERT_EQ(server.start(options), "");
  // The server expects another password; the check that the error text does not contain kPassword
  // is done in sendAndWait.
  const Report r = sendAndWait(withLogin(mailTo(server.hostAndPort())));
  ASSERT_TRUE(r.arrived);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(CurlMailTransportTest, RefusedRecipientDoesNotStopTheOthers) {
  SmtpTestServer server;
  SmtpServerOptions options;
  options.refuse = {QStringLiteral("gone@one.test")};
  ASSERT_EQ(server.start(options), "");
  // One refused recipient still leaves the send successful, with that address reported in the
  // refused list.
  const Report r = sendAndWait(mailTo(server.hostAndPort(), QStringLiteral("gone@one.test, bob@two.test")));
  ASSERT_TRUE(r.arrived);
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  const auto messages = server.messages();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(strings(messages[0]["rcpt_tos"]), QStringList{"bob@two.test"});
  EXPECT_EQ(r.refused, QStringList{"gone@one.test"}) << "the refused one is named";
}

// Refused recipients are named as given, in the list's order, also when the
// dialogue runs inside TLS after a login.
TEST_F(CurlMailTransportTest, RefusedRecipientsAreNamedWhateverTheDialogue) {
  struct Case {
    const char* name;
    bool tls;
    QString to;
    QStringList refused;
    QStringList delivered;
  };
  const Case cases[] = {
      {"none refused", false, "alice@one.test, bob@two.test", {}, {"alice@one.test", "bob@two.test"}},
      {"first and last",
       false,
       "gone@one.test, bob@two.test, Old <old@two.test>",
       {"gone@one.test", "old@two.test"},
       {"bob@two.test"}},
      {"inside TLS", true, "alice@one.test, gone@one.test", {"gone@one.test"}, {"alice@one.test"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpTestServer server;
    SmtpServerOptions options;
    options.refuse = {QStringLiteral("gone@one.test"), QStringLiteral("old@two.test")};
    options.startTls = c.tls;
    if (c.tls) {
      options.authUser = QStringLiteral("alice");
      options.authPassword = kPassword;
    }
    ASSERT_EQ(server.start(options), "");
    const OutgoingMail mail = mailTo(server.hostAndPort(), c.to);
    const Report r = sendAndWait(c.tls ? withLogin(mail) : mail);
    ASSERT_TRUE(r.arrived);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.refused, c.refused);
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(strings(messages[0]["rcpt_tos"]), c.delivered);
  }
}

TEST_F(CurlMailTransportTest, ServerThatRefusesEveryRecipientReportsFailure) {
  SmtpTestServer server;
  SmtpServerOptions options;
  options.refuseAll = true;
  ASSERT_EQ(server.start(options), "");
  const Report r = sendAndWait(mailTo(server.hostAndPort()));
  ASSERT_TRUE(r.arrived);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.host, server.hostAndPort());
  EXPECT_TRUE(server.messages().isEmpty());
  EXPECT_EQ(r.refused, (QStringList{"alice@one.test", "bob@two.test"}));
  // With every recipient refused the send fails, and the error names the refused addresses joined
  // by ", ".
  EXPECT_TRUE(r.error.contains("alice@one.test, bob@two.test")) << r.error.toStdString();
}

// At the program's end a server that never asks for the message (no 354)
// gets nothing more: a late answer must not turn the terminator into an
// empty mail. The mails left are said, each once.
TEST_F(CurlMailTransportTest, MailsLeftAtTheEndAreAbandonedWithoutAnotherWord) {
  SmtpTestServer server;
  SmtpServerOptions options;
  options.stallData = true;
  ASSERT_EQ(server.start(options), "");
  transport.setTimeouts(60s, 600s);  // only the end's bound ends this send
  QSignalSpy finished(&transport, &MailTransport::finished);
  QSignalSpy abandoned(&transport, &MailTransport::abandoned);
  QSignalSpy drained(&transport, &MailTransport::drained);
  OutgoingMail first = mailTo(server.hostAndPort());
  OutgoingMail second = first;
  second.subject = QStringLiteral("Ostrela Alert for Attic");
  transport.send(first);
  transport.send(second);
  // Waits until the server has received DATA and is holding back its reply, so the first mail is
  // in the middle of its send and the second is still waiting.
  ASSERT_TRUE(waitUntil([&] { return server.stalls().size() == 1; })) << "the server was sent DATA";

  transport.finishPending(1h);
  transport.finishPending(0ms);  // asked again: the shorter bound holds
  ASSERT_TRUE(drained.wait(15000));
  // Both mails are abandoned in the order they were sent: the one in progress and the one still
  // waiting.
  ASSERT_EQ(abandoned.size(), 2);
  EXPECT_EQ(abandoned[0][0].toString(), first.subject);
  EXPECT_EQ(abandoned[1][0].toString(), second.subject);

  ASSERT_TRUE(waitUntil([&] { return server.hangups().size() == 1; })) << "the connection was dropped";
  EXPECT_EQ(decodeBase64Field(server.hangups()[0], "after_data"), QByteArray()) << "nothing after DATA";
  EXPECT_TRUE(server.messages().isEmpty());
  EXPECT_EQ(server.stalls().size(), 1) << "the waiting mail was never started";
  // Lets any queued signal arrive before finished is counted, so a late report would be caught.
  QCoreApplication::processEvents();
  EXPECT_EQ(finished.size(), 0) << "an abandoned mail is not reported again";
  EXPECT_EQ(drained.size(), 1);
}

TEST_F(CurlMailTransportTest, UnreachableOrSilentServersReportFailureWithinTheTimeout) {
  quint16 closedPort = 0;
  {
    // The probe listens and is destroyed at the end of the block, leaving a local port on which
    // nothing listens any more.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  // Accepts the connection and never says a word.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  QList<QTcpSocket*> held;
  // Holding the accepted sockets keeps the connection open without an answer.
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (silent.hasPendingConnections()) held << silent.nextPendingConnection();
  });
  transport.setTimeouts(1s, 2s);

  // Four failures: connection refused, a server that never answers, a host text with a blank in
  // it, and a port number above 65535. Each must still report the host as typed.
  const QString cases[] = {
      QStringLiteral("127.0.0.1:%1").arg(closedPort),
      QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
      QStringLiteral("no host here:25"),
      QStringLiteral("127.0.0.1:99999"),
  };
  for (const QString& host : cases) {
    SCOPED_TRACE(host.toStdString());
    const Report r = sendAndWait(mailTo(host));
    ASSERT_TRUE(r.arrived);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.host, host);
    EXPECT_FALSE(r.error.isEmpty());
  }
  EXPECT_FALSE(held.isEmpty()) << "the silent server was reached";
}

TEST(SmtpUrl, IsBuiltFromEscapedPartsOrNotAtAll) {
  struct Case {
    const char* host;
    int port;
    const char* url;
  };
  // An IPv6 address goes in brackets and the '%' of a scope becomes %25. Anything after the scope
  // is escaped and stays inside the brackets, so '@', ':' and '/' cannot start a user, port or
  // path. A host text with a user, a path or a port of its own gives no URL.
  const Case cases[] = {
      {"mail.example.test", 587, "smtp://mail.example.test:587/"},
      {"127.0.0.1", 25, "smtp://127.0.0.1:25/"},
      {"::1", 2526, "smtp://[::1]:2526/"},
      {"fe80::1%eth0", 25, "smtp://[fe80::1%25eth0]:25/"},
      // Whatever reaches this far stays inside the brackets.
      {"::1%x@127.0.0.1:2526/", 25, "smtp://[::1%25x%40127.0.0.1%3a2526%2f]:25/"},
      {"user@127.0.0.1", 25, ""},
      {"host/path", 25, ""},
      {"host:26", 25, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(smtpUrl({QString::fromUtf8(c.host), c.port, {}}), QByteArray(c.url));
  }
}

TEST_F(CurlMailTransportTest, ScopeOfAnAddressCannotSendTheMailElsewhere) {
  SmtpTestServer server;
  ASSERT_EQ(server.start(), "");
  // The same text is tried with and without brackets; both are rejected as a mail server before
  // any connection is made.
  for (const QString& box :
       {QStringLiteral("[::1%x@127.0.0.1:%1/]"), QStringLiteral("::1%x@127.0.0.1:%1/")}) {
    const QString text = box.arg(server.port());
    SCOPED_TRACE(text.toStdString());
    const Report r = sendAndWait(mailTo(text));
    ASSERT_TRUE(r.arrived);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("not a valid mail server")) << r.error.toStdString();
  }
  // Past the box's check too, the text stays a scope.
  SmtpJob job;
  // Calls deliverSmtp directly with the crafted host and port 2526, so the server's port hidden in
  // the text must not be the one reached.
  job.endpoints = {{QStringLiteral("::1%x@127.0.0.1:%1/").arg(server.port()), 2526, {}}};
  job.from = QStringLiteral("ostrela@lab.test");
  job.recipients = {QStringLiteral("alice@one.test")};
  job.message = "Subject: x\r\n\r\nx\r\n";
  job.connectTimeoutMs = 2000;
  job.totalTimeoutMs = 3000;
  const std::atomic<bool> cancel = false;
  EXPECT_FALSE(deliverSmtp(job, cancel).ok);
  EXPECT_TRUE(server.messages().isEmpty());
}

// The server accepts the connection but never speaks, so only destroying the transport can end the
// send. Destroying it must not emit finished.
TEST(CurlMailTransportLifetime, DestroyingTheTransportEndsASendInProgress) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  bool reached = false;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] { reached = true; });
  auto transport = std::make_unique<CurlMailTransport>();
  transport->setTimeouts(60s, 600s);  // only the cancel can end this send in time
  QSignalSpy spy(transport.get(), &MailTransport::finished);
  transport->send(mailTo(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort())));
  ASSERT_TRUE(waitUntil([&] { return reached; }));
  transport.reset();  // returns once the worker has given up
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(CurlMailTransportTest, MailWithoutSenderOrRecipientFailsAndNothingIsDelivered) {
  SmtpTestServer server;
  ASSERT_EQ(server.start(), "");
  struct Case {
    const char* from;
    const char* to;
  };
  // An empty sender would go out as the null sender of bounces, with an empty From line.
  for (const Case& c :
       {Case{"", "alice@one.test"}, Case{"  ", "alice@one.test"}, Case{"Lab <>", "alice@one.test"},
        Case{"ostrela@lab.test", ""}, Case{"ostrela@lab.test", " , "}}) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    OutgoingMail mail = mailTo(server.hostAndPort(), QString::fromUtf8(c.to));
    mail.from = QString::fromUtf8(c.from);
    const Report r = sendAndWait(mail);
    ASSERT_TRUE(r.arrived);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.host, server.hostAndPort()) << "the typed host is still the one to keep";
  }
  EXPECT_TRUE(server.messages().isEmpty());
}

// Runs in a child process with a mount namespace of its own (see below): the
// system resolver there asks a name server that never answers, with the
// longest waits the resolver allows.
TEST(CurlMailTransportLifetime, DISABLED_ChildDestroysTheTransportWhileTheHostIsLookedUp) {
  QUdpSocket silent;
  // Binds a UDP socket to port 53 on a random 127.x.y.z address, trying up to five times in case
  // an address is taken.
  for (int attempt = 0; attempt < 5 && silent.state() != QAbstractSocket::BoundState; ++attempt)
    silent.bind(QHostAddress(QStringLiteral("127.%1.%2.%3")
                                 .arg(QRandomGenerator::global()->bounded(2, 250))
                                 .arg(QRandomGenerator::global()->bounded(1, 250))
                                 .arg(QRandomGenerator::global()->bounded(2, 250))),
                53);
  ASSERT_EQ(silent.state(), QAbstractSocket::BoundState);
  QTemporaryDir dir;
  QFile conf(dir.filePath(QStringLiteral("resolv.conf")));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // Tells the resolver to ask only the silent socket, waiting 30 s per try for five tries.
  conf.write("nameserver " + silent.localAddress().toString().toLatin1() +
             "\noptions timeout:30 attempts:5\n");
  conf.close();
  // The bind mount covers /etc/resolv.conf only in this process's private mount namespace, which
  // the parent test set up.
  ASSERT_EQ(::mount(conf.fileName().toLocal8Bit().constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr),
            0);

  auto transport = std::make_unique<CurlMailTransport>();
  transport->setTimeouts(600s, 600s);  // only the cancel can end this send in time
  transport->send(mailTo(QStringLiteral("mail.never.test:25")));
  // Waits until the resolver's first query reaches the socket, so the name lookup is under way
  // when the transport is destroyed.
  ASSERT_TRUE(waitUntil([&] { return silent.hasPendingDatagrams(); }));
  transport.reset();  // returns once the worker has given up
}

TEST(CurlMailTransportLifetime, DestroyingTheTransportEndsASendWaitingForTheNameServer) {
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (::geteuid() != 0 || unshare.isEmpty())
    GTEST_SKIP() << "needs root and unshare for a resolver of its own";
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The child is killed if this process dies, so a hung child cannot outlive the test run.
  child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // Runs this same binary under unshare with a private mount namespace and only the disabled child
  // test selected.
  child.start(unshare,
              {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
               QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=CurlMailTransportLifetime."
                              "DISABLED_ChildDestroysTheTransportWhileTheHostIsLookedUp")});
  ASSERT_TRUE(child.waitForStarted());
  // Far below the resolver's own give-up time of 150 s.
  const bool ended = child.waitForFinished(60000);
  const QByteArray output = child.readAll();
  ASSERT_TRUE(ended) << "the program would hang on closing";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  // Checks that the child test actually ran and passed, and was not filtered out.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST_F(CurlMailTransportTest, EmptyServerWithoutUsableRecipientFailsWithoutHost) {
  // With no server given, every recipient list that has no usable address fails, and the reported
  // host is empty.
  for (const QString& to : {QString(), QStringLiteral(" , "), QStringLiteral("no-domain")}) {
    const Report r = sendAndWait(mailTo(QString(), to));
    ASSERT_TRUE(r.arrived);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.host, "");
  }
}
