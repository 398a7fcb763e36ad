// One service watching several thermometers of a fake sysfs tree, each with
// its own limits, journal lines, log file, e-mail and MQTT entity.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "service/ServiceProgram.h"
#include "support/MailTestPeers.h"
#include "support/MqttTestPeers.h"

namespace {

// Adds sensor names unique to this run and helpers that find a sensor's log file and its lines of
// output.
class SeveralSensors : public ServiceHome {
 protected:
  // Names of this run's own, so that log files beside the program stay apart.
  QString cpu = QStringLiteral("cpu%1").arg(QCoreApplication::applicationPid());
  // The names carry this test process's pid, for example cpu4242, because the log files land
  // beside the executable rather than in the temporary home.
  QString disk = QStringLiteral("disk%1").arg(QCoreApplication::applicationPid());

  // The log file that a master-log sensor of this title leaves in the executable's directory.
  static QString logBesideProgram(const QString& title) {
    return QFileInfo(QStringLiteral(OSTRELA_EXECUTABLE))
        .dir()
        .filePath(QStringLiteral("Master_%1_OstrelaLog.txt").arg(title));
  }
  // Lines are matched on the name followed by ": ", so a name that merely begins another never
  // takes that other's lines.
  QStringList linesOf(Program& program, const QString& name, bool err) {
    QStringList out;
    for (const QString& line : (err ? program.err() : program.out()).split(u'\n', Qt::SkipEmptyParts))
      if (line.startsWith(name + QStringLiteral(": "))) out.append(line);
    return out;
  }
};

// Both read; only the one above its own limit raises its alarm and mails its
// own recipients; each has its log file and its entity on the broker.
TEST_F(SeveralSensors, EachSensorHasItsOwnLimitsMailLogAndEntity) {
  SmtpTestServer smtp;
  ASSERT_EQ(smtp.start(), QString());
  mqtttest::Broker broker;
  const QString brokerFailure = broker.start();
  mqtttest::Subscriber subscriber;
  // The MQTT checks run only when a broker could be started; otherwise the [mqtt] section is left
  // out of the file.
  const bool mqtt = brokerFailure.isEmpty();
  if (mqtt) {
    ASSERT_EQ(subscriber.start(broker.port(), {"homeassistant/#", "ostrela/#"}), QString());
  }

  // 41000 and 52000 millidegrees read as 41 and 52 °C: cpu stays under the shared max of 60, while
  // disk is above its own max of 50.
  addChip(0, "coretemp", "41000");
  addChip(1, "nvme", "52000");
  // Logs left by an earlier run with the same titles are removed, so the checks below see this
  // run's readings only.
  for (const QString& title : {cpu, disk}) QFile::remove(logBesideProgram(title));
  writeConfig(QStringLiteral("[monitor]\nlog=master\ninput=C\n"
                             "[alarm]\nenabled=true\nunit=C\nmax=60\n"
                             "[mail]\nenabled=true\nserver=%1\nfrom=rack@ostrela.test\nto=ops@ostrela.test\n"
                             "[sensor %2]\nsource=hwmon:coretemp\n"
                             "[sensor %3]\nsource=hwmon:nvme\nmax=50\nto=storage@ostrela.test\n")
                  .arg(smtp.hostAndPort(), cpu, disk) +
              (mqtt ? QStringLiteral("[mqtt]\nhost=127.0.0.1\nport=%1\n").arg(broker.port()) : QString()));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});

  ASSERT_TRUE(program.waitForErr(disk + ": alarm raised")) << program.err().toStdString();
  // Only disk's alarm mails, so exactly one message, addressed to its own to= and naming it in the
  // subject.
  ASSERT_TRUE(waitUntil([&] { return smtp.messages().size() == 1; }, 20000)) << program.err().toStdString();
  EXPECT_EQ(smtp.messages()[0]["subject"].toString(), "Ostrela Alert for " + disk);
  EXPECT_EQ(smtp.messages()[0]["rcpt_tos"].toArray().first().toString(), "storage@ostrela.test");
  // Waiting for three cpu lines shows cpu was read several times without raising anything.
  ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(program, cpu, false).size() >= 3; }, 20000));

  // Whole degrees show no decimals: 41 °C is 105.8 °F and 52 °C is 125.6 °F.
  EXPECT_TRUE(linesOf(program, cpu, false).last().endsWith(" 41 °C 105.8 °F reading alarm=off"))
      << program.out().toStdString();
  EXPECT_TRUE(linesOf(program, disk, false).last().endsWith(" 52 °C 125.6 °F reading alarm=on"));
  EXPECT_TRUE(linesOf(program, cpu, true).isEmpty()) << program.err().toStdString();
  // Every output line belongs to one of the two sensors; none is left unprefixed.
  for (const QString& line : program.readings())
    EXPECT_TRUE(line.startsWith(cpu + ": ") || line.startsWith(disk + ": ")) << line.toStdString();

  if (mqtt) {
    // Each sensor announces its own entity, on a topic and with a unique_id carrying its name.
    for (const QString& name : {cpu, disk})
      EXPECT_TRUE(subscriber.waitFor(
          QStringLiteral("homeassistant/sensor/ostrela_%1/temperature/config").arg(name),
          [&](const mqtttest::Received& r) {
            return QJsonDocument::fromJson(r.payload).object().value("unique_id").toString().contains(name);
          }))
          << name.toStdString();
    EXPECT_TRUE(
        subscriber.waitFor(QStringLiteral("ostrela/%1/state").arg(disk), [](const mqtttest::Received& r) {
          return QJsonDocument::fromJson(r.payload).object().value("alarm").toBool();
        }));
    EXPECT_TRUE(
        subscriber.waitFor(QStringLiteral("ostrela/%1/state").arg(cpu), [](const mqtttest::Received& r) {
          return QJsonDocument::fromJson(r.payload).object().value("celsius").toDouble() == 41;
        }));
  }
  // SIGTERM must end the program with exit code 0.
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0) << program.err().toStdString();
  EXPECT_EQ(smtp.messages().size(), 1) << "no mail for the sensor within its limits";

  for (const QString& title : {cpu, disk}) {
    QFile log(logBesideProgram(title));
    EXPECT_TRUE(log.open(QIODevice::ReadOnly)) << title.toStdString();
    const QByteArray text = log.readAll();
    // Each its own sensor's readings (in °F, which no time of day can hold).
    EXPECT_TRUE(text.contains(title == cpu ? "105.8" : "125.6")) << text.toStdString();
    EXPECT_FALSE(text.contains(title == cpu ? "125.6" : "105.8")) << text.toStdString();
    QFile::remove(log.fileName());
  }
}

// A reload that adds one sensor and removes another leaves the third alone:
// its alert stays in force, nothing is mailed again.
TEST_F(SeveralSensors, AReloadStartsAndStopsJustTheSensorsAddedAndRemoved) {
  SmtpTestServer smtp;
  ASSERT_EQ(smtp.start(), QString());
  addChip(0, "coretemp", "41000");
  addChip(1, "nvme", "52000");
  addChip(2, "acpitz", "30000");
  const QString common = QStringLiteral(
                             "[alarm]\nenabled=true\nunit=C\nmax=50\n"
                             "[mail]\nenabled=true\nserver=%1\nfrom=rack@ostrela.test\nto=ops@ostrela.test\n"
                             "[sensor %2]\nsource=hwmon:nvme\n")
                             .arg(smtp.hostAndPort(), disk);
  // The first file watches disk, hot against max 50, and cpu; the second keeps disk and swaps cpu
  // for board.
  writeConfig(common + QStringLiteral("[sensor %1]\nsource=hwmon:coretemp\n").arg(cpu));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForErr(disk + ": alarm raised")) << program.err().toStdString();
  ASSERT_TRUE(waitUntil([&] { return smtp.messages().size() == 1; }, 20000));

  writeConfig(common + QStringLiteral("[sensor board]\nsource=hwmon:acpitz\n"));
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr("configuration reloaded")) << program.err().toStdString();
  EXPECT_TRUE(program.err().contains(cpu + ": no longer watched"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(program, "board", false).size() >= 2; }, 20000));
  // Counts taken once board has read twice; disk must then read twice more while cpu's count stays
  // put, showing cpu stopped and disk went on.
  const qsizetype cpuLines = linesOf(program, cpu, false).size();
  const qsizetype diskLines = linesOf(program, disk, false).size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(program, disk, false).size() >= diskLines + 2; }, 20000));
  EXPECT_EQ(linesOf(program, cpu, false).size(), cpuLines) << "no longer read";
  // 30 °C is 86 °F, below max 50, so board raises nothing.
  EXPECT_TRUE(linesOf(program, "board", false).last().endsWith(" 30 °C 86 °F reading alarm=off"));
  // disk's alarm was never cleared by the reload, and at exit it was never mailed again.
  EXPECT_FALSE(program.err().contains("alarm cleared")) << program.err().toStdString();

  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0) << program.err().toStdString();
  EXPECT_EQ(smtp.messages().size(), 1) << "the alert in force was not raised again";
}

// The watchdog is fed once every sensor has completed a reading: a dead
// sensor completes its cycle too; a cycle that stops does not.
TEST_F(SeveralSensors, TheWatchdogWaitsForEverySensorsCycle) {
  // The program is pointed at this socket through NOTIFY_SOCKET below.
  NotifySocket notify(home.filePath("notify"));
  ASSERT_TRUE(notify.bound());
  addChip(0, "coretemp", "41000");
  // Only a coretemp chip exists, so disk's hwmon:nvme can never be read, yet its cycles must still
  // count.
  writeConfig(
      QStringLiteral("[sensor %1]\nsource=hwmon:coretemp\n[sensor %2]\nsource=hwmon:nvme\n").arg(cpu, disk));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.setEnv("NOTIFY_SOCKET", home.filePath("notify"));
  program.start({"--headless", "--config", configFile()});
  // Three watchdog messages show feeding goes on over several cycles despite the dead sensor.
  ASSERT_TRUE(QTest::qWaitFor([&] { return notify.count("WATCHDOG=1") >= 3; }, 20000))
      << notify.messages().join(' ').toStdString() << program.err().toStdString();
  // The failed read is reported once, not on every cycle.
  EXPECT_EQ(program.err().count(disk + ": can't read"), 1) << program.err().toStdString();
  // Each feed stands for a reading of both: never more feeds than either has readings.
  EXPECT_LE(notify.count("WATCHDOG=1"), linesOf(program, cpu, false).size());
  EXPECT_LE(notify.count("WATCHDOG=1"), linesOf(program, disk, false).size());
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

}  // namespace
