#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>

#include "app/AlertBox.h"
#include "app/MonitoringSettingsPanel.h"
#include "app/AlarmSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/MainPanel.h"
#include "mail/CurlMailTransport.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/SensorReader.h"
#include "support/FakeClock.h"
#include "support/FakeSoundPlayer.h"
#include "support/MailTestPeers.h"
#include "support/RecordingMessages.h"

using namespace std::chrono_literals;

namespace {

// The program with the real mail transport, a simulated sensor whose
// temperature the test sets, and an alarm above 20 °C that e-mails.
class AlertMailFixture : public ::testing::Test {
 protected:
  void startApp(const QString& mailServer, std::chrono::milliseconds finishBound = 20s) {
    mail.setTimeouts(5s, 10s);
    AppPaths paths{dir.filePath("p"), dir.filePath("s"), dir.filePath("snd")};
    for (const QString& p : {paths.programDir, paths.startupDir, paths.soundDir}) QDir().mkpath(p);
    player.autoFinish = true;
    Services services{messages,
                      clock,
                      paths,
                      [c = celsius](int port) {
                        auto sim = std::make_unique<Ds1621Simulator>(port, 2ms);
                        sim->setTemperatureSource([c] { return c->load(); });
                        return std::unique_ptr<ModemLines>(std::move(sim));
                      },
                      player,
                      player,
                      &mail,
                      2ms};
    services.mailFinishBound = finishBound;
    app = std::make_unique<OstrelaApp>(services);
    app->start();

    AlarmSettingsPanel& f4 = app->alarmSettings();
    f4.txtServer->setText(mailServer);
    f4.txtFrom->setText("lab@ostrela.test");
    f4.txtTo->setText("alice@one.test, bob@two.test");
    f4.chkEmailEnable->setChecked(true);
    f4.Text2->setText("20");
    f4.Check1->setChecked(true);
    app->monitoringSettings().TitleTxt->setText(" Cold room ");
    app->mainPanel().Option2->click();  // readings in °C
    app->monitoringSettings().Check2->setChecked(true);
    app->monitoringSettings().close();
  }

  void takeReading() {
    QSignalSpy spy(&app->monitoringSettings().MSComm1(), &SensorReader::readingReady);
    app->monitoringSettings().Timer1_Timer();
    ASSERT_TRUE(spy.wait(5000));
  }

  // A reading above the maximum and the delay passed: the alert is up and its e-mail handed over.
  void raiseAlert() {
    celsius->store(25.0);
    takeReading();
    app->alarmSettings().alarm().delayTick();
    ASSERT_EQ(app->alarmSettings().alarm().state().alertActive, 1);
  }

  static bool anyWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) return true;
    return false;
  }

  QTemporaryDir dir;
  RecordingMessages messages;
  FakeClock clock;
  FakePlayer player;
  CurlMailTransport mail;
  std::shared_ptr<std::atomic<double>> celsius = std::make_shared<std::atomic<double>>(15.0);
  std::unique_ptr<OstrelaApp> app;
};

}  // namespace

// The whole road from a sensor reading to the mail server: an alert and the
// return to normal each deliver one e-mail to every recipient.
TEST_F(AlertMailFixture, AnAlertAndTheReturnToNormalEachDeliverOneEmail) {
  SmtpTestServer server;
  const QString failure = server.start();
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  startApp(server.hostAndPort());

  raiseAlert();
  ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }));

  celsius->store(15.0);
  takeReading();
  ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 2; }));
  EXPECT_EQ(app->alarmSettings().alarm().state().alertActive, 0);

  const auto received = server.messages();
  const QStringList bodies = {QString::fromUtf8(decodeBase64Field(received[0], "body")),
                              QString::fromUtf8(decodeBase64Field(received[1], "body"))};
  EXPECT_TRUE(bodies[0].endsWith("Temperature has risen above 20°C")) << bodies[0].toStdString();
  EXPECT_TRUE(bodies[1].endsWith("Temperature no longer exceeds threshold - has returned to below 20°C"))
      << bodies[1].toStdString();
  for (const auto& m : received) {
    EXPECT_EQ(m["subject"].toString(), "Ostrela Alert for Cold room");
    EXPECT_EQ(m["mail_from"].toString(), "lab@ostrela.test");
    EXPECT_EQ(m["rcpt_tos"].toArray().size(), 2);
  }
  EXPECT_EQ(app->alarmSettings().txtServer->text(), server.hostAndPort());
}

// Closing the program right after the alert was raised: the windows go at
// once, the program ends only when the alert e-mail has been delivered.
TEST_F(AlertMailFixture, ClosingAtOnceAfterAnAlertStillDeliversItsEmail) {
  SmtpTestServer server;
  const QString failure = server.start();
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  startApp(server.hostAndPort());
  QSignalSpy finished(app.get(), &OstrelaApp::finished);

  raiseAlert();
  app->mainPanel().requestClose();
  ASSERT_TRUE(app->alarmSettings().alarm().state().exitPending);
  ASSERT_TRUE(waitUntil([&] { return !anyWindowVisible(); }, 5000)) << "hidden after the play in progress";
  ASSERT_TRUE(finished.wait(15000));
  EXPECT_EQ(finished.size(), 1);
  const auto received = server.messages();
  ASSERT_EQ(received.size(), 1) << "delivered before the program ended";
  EXPECT_TRUE(QString::fromUtf8(decodeBase64Field(received[0], "body")).endsWith("risen above 20°C"));
}

// A mail server that accepts the connection and never answers holds the end
// of the program no longer than the bound, far short of the transport's own timeouts.
TEST_F(AlertMailFixture, ASilentMailServerHoldsTheEndOnlyForTheBound) {
  QTcpServer blackHole;
  ASSERT_TRUE(blackHole.listen(QHostAddress::LocalHost));
  startApp(QStringLiteral("127.0.0.1:%1").arg(blackHole.serverPort()), 1s);
  mail.setTimeouts(60s, 120s);
  QSignalSpy finished(app.get(), &OstrelaApp::finished);

  raiseAlert();
  ASSERT_TRUE(waitUntil([&] { return blackHole.hasPendingConnections(); }, 5000)) << "the send is under way";
  app->mainPanel().requestClose();
  ASSERT_TRUE(waitUntil([&] { return !anyWindowVisible(); }, 5000));
  EXPECT_EQ(finished.size(), 0) << "the send still has its time";
  EXPECT_TRUE(finished.wait(10000));
}
