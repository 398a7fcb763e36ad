// Webhook notices from the running service: a receiver on loopback gets each
// alarm raised and cleared once, in order, in the format its sensor asks for.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "service/ServiceProgram.h"
#include "support/FreePort.h"
#include "support/HttpReceiver.h"
#include "support/RawHttp.h"

namespace {

// Adds nothing to ServiceHome; the tests reach its home folder, fake sysfs chips, config file and
// put() through this fixture.
class WebhookNotices : public ServiceHome {};

// Returns the "event" field of each accepted request body, in arrival order. A body that is not a
// JSON object gives an empty string, so a bad notice shows up as a mismatch.
QStringList jsonEvents(const HttpReceiver& receiver) {
  QStringList events;
  for (const ReceivedRequest& r : receiver.accepted())
    events.append(QJsonDocument::fromJson(r.body).object()["event"].toString());
  return events;
}

}  // namespace

TEST_F(WebhookNotices, RaisedAndClearedArriveOnceEachInOrderAsJsonAndAsNtfy) {
  HttpReceiver hooks;
  // The push service fails once: it gets the notice again, and readings go on.
  HttpReceiver push({500, 200});
  // hwmon inputs are in millidegrees Celsius: 41000 is 41 °C, below max=50.
  const QString cpuInput = addChip(0, "coretemp", "41000");
  const QString diskInput = addChip(1, "nvme", "30000");
  const quint16 httpPort = freeLoopbackPort();
  // The cpu sensor uses the global JSON webhook, while disk overrides both url and format, so each
  // receiver hears from one sensor only. arg with two strings fills %1 and %2; the later
  // arg(httpPort) then fills %3, the lowest marker left.
  writeConfig(QStringLiteral("[monitor]\ninput=C\n[http]\nlisten=127.0.0.1:%3\n"
                             "[alarm]\nenabled=true\nunit=C\nmax=50\nhysteresis=0.5\n"
                             "[notify]\nurl=%1\n"
                             "[sensor cpu]\nsource=hwmon:coretemp\n"
                             "[sensor disk]\nsource=hwmon:nvme\nnotify.url=%2\nformat=ntfy\n")
                  .arg(hooks.url(QStringLiteral("/hooks/secret-token")), push.url(QStringLiteral("/rack")))
                  .arg(httpPort));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForReadings(2)) << program.err().toStdString();

  // 55500 is 55.5 °C for cpu and 61000 is 61 °C for disk, both above max=50.
  put(cpuInput, "55500\n");
  put(diskInput, "61000\n");
  ASSERT_TRUE(program.waitForErr("cpu: alarm raised")) << program.err().toStdString();
  ASSERT_TRUE(program.waitForErr("disk: alarm raised")) << program.err().toStdString();
  // Both raised notices must arrive before the drop, so each receiver's first request is raised
  // and its second is cleared.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return hooks.accepted().size() == 1 && push.accepted().size() == 1; }, 30000))
      << program.err().toStdString();
  // 40 °C and 30 °C are below the limit minus the 0.5 hysteresis, so both alarms clear.
  put(cpuInput, "40000\n");
  put(diskInput, "30000\n");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return hooks.accepted().size() == 2 && push.accepted().size() == 2; }, 30000))
      << program.err().toStdString();

  EXPECT_EQ(jsonEvents(hooks), (QStringList{"alarm_raised", "alarm_cleared"}));
  // requests() counts every request and accepted() only the answered ones, so two here means no
  // duplicate delivery.
  EXPECT_EQ(hooks.requests().size(), 2) << "once each";
  const QJsonObject raised = QJsonDocument::fromJson(hooks.accepted()[0].body).object();
  EXPECT_EQ(raised["sensor"].toString(), "cpu");
  EXPECT_DOUBLE_EQ(raised["value_celsius"].toDouble(), 55.5);
  EXPECT_DOUBLE_EQ(raised["limit_celsius"].toDouble(), 50);
  EXPECT_EQ(hooks.accepted()[0].path, "/hooks/secret-token");

  // The push receiver answers 500 and then 200: raised is tried twice and cleared once, three
  // requests in all.
  ASSERT_EQ(push.requests().size(), 3) << "the failed one was tried again";
  EXPECT_EQ(push.accepted()[0].headers.value("title"), "disk: alarm raised");
  EXPECT_TRUE(push.accepted()[0].body.startsWith("alarm raised: ")) << push.accepted()[0].body.toStdString();
  EXPECT_EQ(push.accepted()[1].headers.value("title"), "disk: alarm cleared");

  // Four delivered; the push service's failed attempt was no failed notice.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Two notices to each receiver make 4; the counter may trail delivery, hence the wait.
        return rawhttp::get(httpPort, "/metrics")
            .body.contains("ostrela_notices_sent_total{channel=\"webhook\"} 4");
      },
      20000))
      << rawhttp::get(httpPort, "/metrics").body.toStdString();
  EXPECT_TRUE(rawhttp::get(httpPort, "/metrics")
                  .body.contains("ostrela_notices_failed_total{channel=\"webhook\"} 0"));

  // The journal names where notices went, never the token in the path.
  ASSERT_TRUE(program.waitForErr(
      QStringLiteral("webhook cpu: alarm_cleared sent to http://127.0.0.1:%1").arg(hooks.port())))
      << program.err().toStdString();
  // Neither the webhook's path token nor the push path may appear in the service's error output.
  EXPECT_FALSE(program.err().contains("secret-token"));
  EXPECT_FALSE(program.err().contains("/rack"));
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A service that notifies nobody never loads the module that would.
TEST_F(WebhookNotices, WithoutWebhooksNoHttpLibraryIsLoaded) {
  // A simulated 60 against max=50 raises an alarm with no [notify] section, so no notice channel
  // is set up.
  writeConfig("[monitor]\nsource=simulated:60\n[alarm]\nenabled=true\nunit=C\nmax=50\n");
  Program program(home);
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForErr("alarm raised")) << program.err().toStdString();
  ASSERT_TRUE(program.waitForReadings(2));
  // Even after an alarm, the maps() text of the running service names neither the notify module
  // nor libcurl.
  EXPECT_FALSE(program.maps().contains("notify.so"));
  EXPECT_FALSE(program.maps().contains("libcurl"));
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

TEST_F(WebhookNotices, ASensorLostAndBackIsNoticed) {
  HttpReceiver hooks;
  // An unparsable input makes the sensor unreadable from the start; with lost_after=1 it is
  // reported lost.
  const QString input = addChip(0, "coretemp", "garbage");
  writeConfig(
      QStringLiteral("[monitor]\nsource=hwmon:coretemp\nlost_after=1\n[notify]\nurl=%1\n").arg(hooks.url()));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return hooks.accepted().size() == 1; }, 30000))
      << program.err().toStdString();
  // 21000 is 21 °C, a valid reading that brings the sensor back.
  put(input, "21000\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return hooks.accepted().size() == 2; }, 30000))
      << program.err().toStdString();
  EXPECT_EQ(jsonEvents(hooks), (QStringList{"sensor_lost", "sensor_back"}));
  const QJsonObject lost = QJsonDocument::fromJson(hooks.accepted()[0].body).object();
  // A lost sensor has no value, so value_celsius is JSON null, not 0.
  EXPECT_TRUE(lost["value_celsius"].isNull());
  EXPECT_TRUE(lost["message"].toString().startsWith("sensor lost"))
      << lost["message"].toString().toStdString();
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}
