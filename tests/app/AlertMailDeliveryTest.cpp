#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>

#include "alarm/AlarmForm.h"
#include "alarm/Form4.h"
#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "mail/CurlMailTransport.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/SensorReader.h"
#include "support/FakeClock.h"
#include "support/FakeSoundPlayer.h"
#include "support/MailTestPeers.h"
#include "support/RecordingMessages.h"
#include "vovoviz/Form3.h"

using namespace std::chrono_literals;

// The whole road from a sensor reading to the mail server: an alert and the
// return to normal each deliver one e-mail to every recipient.
TEST(AlertMailDelivery, AnAlertAndTheReturnToNormalEachDeliverOneEmail) {
  SmtpTestServer server;
  const QString failure = server.start();
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

  QTemporaryDir dir;
  RecordingMessages messages;
  FakeClock clock;
  FakePlayer player;
  player.autoFinish = true;
  CurlMailTransport mail;
  mail.setTimeouts(5s, 10s);
  auto celsius = std::make_shared<std::atomic<double>>(25.0);
  AppPaths paths{dir.filePath("p"), dir.filePath("s"), dir.filePath("snd")};
  for (const QString& p : {paths.programDir, paths.startupDir, paths.soundDir}) QDir().mkpath(p);
  Services services{messages,
                    clock,
                    paths,
                    [celsius](int port) {
                      auto sim = std::make_unique<Ds1621Simulator>(port, 2ms);
                      sim->setTemperatureSource([celsius] { return celsius->load(); });
                      return std::unique_ptr<ModemLines>(std::move(sim));
                    },
                    player,
                    player,
                    &mail,
                    2ms};
  OstrelaApp app(services);
  app.start();

  Form4& f4 = app.form4();
  f4.txtServer->setText(server.hostAndPort());
  f4.txtFrom->setText("lab@ostrela.test");
  f4.txtTo->setText("alice@one.test, bob@two.test");
  f4.chkEmailEnable->setChecked(true);
  f4.Text2->setText("20");
  f4.Check1->setChecked(true);
  app.form3().TitleTxt->setText(" Cold room ");
  app.mainPanel().Option2->click();  // readings in °C
  app.form3().Check2->setChecked(true);
  app.form3().close();

  auto takeReading = [&] {
    QSignalSpy spy(&app.form3().MSComm1(), &SensorReader::readingReady);
    app.form3().Timer1_Timer();
    ASSERT_TRUE(spy.wait(5000));
  };

  takeReading();
  f4.alarm().delayTick();
  ASSERT_EQ(app.state.AlertActive, 1);
  ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }));

  celsius->store(15.0);
  takeReading();
  ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 2; }));
  EXPECT_EQ(app.state.AlertActive, 0);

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
  EXPECT_EQ(f4.txtServer->text(), server.hostAndPort());
}
