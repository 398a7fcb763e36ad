/*
 * Checks how the alert mailer turns a title and a body into an outgoing mail built from its mail
 * settings, and how it reacts to the transport's finished and droppedOldest signals. Each test
 * sets a RecordingMail as the transport, so sends are captured instead of delivered. The tests
 * then emit the transport's signals by hand to play its side.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MonitorFakes.h"
#include "monitor/AlertMailer.h"

TEST(AlertMailer, ComposesFromTheSettingsAndTheTitle) {
  RecordingMail transport;
  AlertMailer mailer;
  mailer.setTransport(&transport);
  MailSettings s;
  s.server = "smtp.example.org:587";
  s.from = "me@example.org";
  s.to = "a@example.org,b@example.org";
  s.loginRequired = true;
  s.userName = "me";
  s.password = "secret";
  mailer.setSettings(s);
  // The title is trimmed of spaces and tabs before it goes into the subject. An empty title leaves
  // the subject with no "for ..." part, as the second expected subject shows.
  mailer.send("  Cellar \t", "body");
  mailer.send("", "other");
  ASSERT_EQ(transport.sent.size(), 2);
  const OutgoingMail& m = transport.sent[0];
  EXPECT_EQ(m.subject, "Ostrela Alert for Cellar");
  EXPECT_EQ(transport.sent[1].subject, "Ostrela Alert");
  EXPECT_EQ(m.body, "body");
  EXPECT_EQ(m.server, s.server);
  EXPECT_EQ(m.to, s.to);
  EXPECT_TRUE(m.loginRequired);
  EXPECT_EQ(m.password, "secret");
}

TEST(AlertMailer, TheServerFoundIsKeptUnlessOneWasSetMeanwhile) {
  RecordingMail transport;
  AlertMailer mailer;
  mailer.setTransport(&transport);
  QSignalSpy found(&mailer, &AlertMailer::serverFound);
  // A failed send reports no server, so serverFound stays silent. The first success stores its
  // server in the settings and emits once.
  emit transport.finished(false, QString(), "no route");
  EXPECT_TRUE(found.isEmpty());
  emit transport.finished(true, "mx.example.org", QString());
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(mailer.settings().server, "mx.example.org");
  // Once the settings hold a server, a later success with a different server neither emits nor
  // replaces the stored one.
  emit transport.finished(true, "mx2.example.org", QString());
  EXPECT_EQ(found.size(), 1);
  EXPECT_EQ(mailer.settings().server, "mx.example.org");
}

TEST(AlertMailer, AMailGivenUpIsSaid) {
  RecordingMail transport;
  AlertMailer mailer;
  mailer.setTransport(&transport);
  QSignalSpy notices(&mailer, &AlertMailer::notice);
  // The transport reports a queued mail it gave up. The mailer turns that into a notice whose
  // second argument, the text, names the lost subject.
  emit transport.droppedOldest("Ostrela Alert for Cellar");
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0][1].toString().contains("Ostrela Alert for Cellar"));
  // Without a transport every mail is dropped quietly, as a failed send.
  mailer.setTransport(nullptr);
  // With a null transport the send goes nowhere, and the previously set transport records nothing.
  mailer.send("x", "y");
  EXPECT_EQ(transport.sent.size(), 0);
}

// Mails found their server by the mail-exchanger lookup: a failed send must
// leave the lookup (and its fallback to the other exchangers) to the next mail.
TEST(AlertMailer, OnlyAServerThatDeliveredIsKept) {
  RecordingMail transport;
  AlertMailer mailer;
  mailer.setTransport(&transport);
  MailSettings s;
  s.to = "ops@example.org";
  mailer.setSettings(s);
  QSignalSpy found(&mailer, &AlertMailer::serverFound);

  mailer.send("Cellar", "first");
  // A failed delivery stores nothing even though it names a server. The settings keep an empty
  // server, and the next mail goes out without one.
  emit transport.finished(false, "mx1.example.org", "connection refused");
  EXPECT_TRUE(found.isEmpty());
  EXPECT_EQ(mailer.settings().server, "");
  mailer.send("Cellar", "second");
  ASSERT_EQ(transport.sent.size(), 2);
  EXPECT_EQ(transport.sent[1].server, "") << "the next mail looks the exchangers up again";

  // Only the exchanger that delivered is stored and reported, and every later mail carries it as
  // its server.
  emit transport.finished(true, "mx2.example.org", QString());
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0][0].toString(), "mx2.example.org");
  mailer.send("Cellar", "third");
  EXPECT_EQ(transport.sent[2].server, "mx2.example.org") << "the exchanger that delivered";
}
