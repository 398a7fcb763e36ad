/*
 * Checks how the alarm settings panel builds alert e-mails and hands them to the fixture's
 * recording transport. sendAlertMail reads the title and every mail field at the moment it is
 * called, and the transport's finished signal may write the host it reports back into txtServer.
 * The last test builds the panel with no transport at all and checks that the alert still rises.
 */
#include "AlarmFixture.h"
#include "support/EditAlarmState.h"

using AlertMail = AlarmFixture;

TEST_F(AlertMail, SubjectCarriesTheTrimmedTitle) {
  struct Case {
    const char* title;
    const char* subject;
  };
  // Leading and trailing spaces and tabs are trimmed; an empty title drops " for " and leaves the
  // bare subject.
  const Case cases[] = {
      {"  Server room \t", "Ostrela Alert for Server room"},
      {"", "Ostrela Alert"},
      {"Lab", "Ostrela Alert for Lab"},
  };
  for (const Case& c : cases) {
    host.title = QString::fromLatin1(c.title);
    // The body is put into the state, and the mail must carry it unchanged.
    editAlarmState(form->alarm(), [](AlarmState& s) { s.mailBody = QStringLiteral("body"); });
    form->sendAlertMail();
    EXPECT_EQ(mail.sent.last().subject, QString::fromLatin1(c.subject));
    EXPECT_EQ(mail.sent.last().body, QStringLiteral("body"));
  }
}

TEST_F(AlertMail, FieldsAreTakenFromThePanelAtTheMomentOfSending) {
  form->txtServer->setText(QStringLiteral("smtp.example.org:587"));
  form->txtFrom->setText(QStringLiteral("me@example.org"));
  form->txtTo->setText(QStringLiteral("a@example.org,b@example.org"));
  form->txtUserName->setText(QStringLiteral("me"));
  form->txtPassword->setText(QStringLiteral("secret"));
  form->sendAlertMail();
  ASSERT_EQ(mail.sent.size(), 1);
  const OutgoingMail& m = mail.sent[0];
  EXPECT_EQ(m.server, QStringLiteral("smtp.example.org:587"));
  EXPECT_EQ(m.from, QStringLiteral("me@example.org"));
  EXPECT_EQ(m.to, QStringLiteral("a@example.org,b@example.org"));
  // chkLogin is still unchecked, yet user name and password travel with the mail; only
  // loginRequired differs.
  EXPECT_FALSE(m.loginRequired);
  EXPECT_EQ(m.userName, QStringLiteral("me")) << "passed even without login";
  EXPECT_EQ(m.password, QStringLiteral("secret"));

  form->chkLogin->setChecked(true);
  form->txtTo->setText(QStringLiteral("c@example.org"));
  form->sendAlertMail();
  EXPECT_TRUE(mail.sent[1].loginRequired);
  EXPECT_EQ(mail.sent[1].to, QStringLiteral("c@example.org"));
}

TEST_F(AlertMail, HostFoundForTheFirstMailIsKeptInThePanel) {
  form->sendAlertMail();
  EXPECT_EQ(mail.sent[0].server, QString());
  // finished carries success, a host and an error text; a failure that reports no host changes
  // nothing.
  emit mail.finished(false, QString(), QStringLiteral("no route"));
  EXPECT_EQ(form->txtServer->text(), QString()) << "an empty host leaves the box alone";
  emit mail.finished(true, QStringLiteral("mx.example.org"), QString());
  // The host found for an empty box is written back and used by the next send.
  EXPECT_EQ(form->txtServer->text(), QStringLiteral("mx.example.org"));
  form->sendAlertMail();
  EXPECT_EQ(mail.sent[1].server, QStringLiteral("mx.example.org"));
}

TEST_F(AlertMail, HostTypedWhileAMailIsOnItsWayIsKept) {
  // The settings panel can be open while alerts send e-mails.
  form->sendAlertMail();
  // A host typed after the send wins over the one the transport reports, on success and on failure
  // alike.
  form->txtServer->setText(QStringLiteral("smtp.example.org:587"));
  emit mail.finished(true, QStringLiteral("mx.example.org"), QString());
  EXPECT_EQ(form->txtServer->text(), QStringLiteral("smtp.example.org:587"));

  form->sendAlertMail();
  form->txtServer->setText(QStringLiteral("smtp.example.org:2"));
  emit mail.finished(false, QStringLiteral("smtp.example.org:587"), QStringLiteral("refused"));
  EXPECT_EQ(form->txtServer->text(), QStringLiteral("smtp.example.org:2"));
}

TEST(AlertMailWithoutTransport, AlertStillRisesAndNothingBreaks) {
  ProgramState state;
  RecordingMessages messages;
  FakeHost host;
  FakeClock clock;
  FakePlayer alertPlayer, testPlayer;
  AlarmRules rules{clock};
  // No mail transport is given.
  AlarmSettingsPanel form(messages, host, clock, rules, alertPlayer, testPlayer, nullptr,
                          QStringLiteral("/sounds"));
  form.load();
  form.chkEmailEnable->setChecked(true);
  form.Text2->setText(QStringLiteral("30"));
  form.Check1->setChecked(true);
  host.fromText = QStringLiteral("40");
  form.evaluateThresholds();
  clock.advanceMs(1000);
  form.alarm().delayTick();
  EXPECT_EQ(form.alarm().state().alertActive, 1);
  // mailSent is set although there is no transport, and the alert box still shows; it is hidden
  // before the panel goes out of scope.
  EXPECT_TRUE(form.alarm().state().mailSent);
  EXPECT_TRUE(form.alarmForm()->isVisible());
  form.alarmForm()->hide();
}
