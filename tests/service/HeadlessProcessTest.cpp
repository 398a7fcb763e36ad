// The real program as a service: started with no display, driven by its
// configuration file and by signals, talking to real peers on loopback.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "service/ServiceProgram.h"
#include "support/FreePort.h"
#include "support/MailTestPeers.h"
#include "support/MqttTestPeers.h"
#include "remote/RemoteMessage.h"

namespace {

class HeadlessProcess : public ServiceHome {};

// Readings, an alarm raised and cleared with both e-mails, the log, the
// published state and a served client; then SIGTERM ends it all in order.
TEST_F(HeadlessProcess, MonitorsAlertsMailsLogsServesAndPublishesThenEndsInOrder) {
  SmtpTestServer smtp;
  ASSERT_EQ(smtp.start(), QString());
  mqtttest::Broker broker;
  const QString brokerFailure = broker.start();
  if (!brokerFailure.isEmpty()) GTEST_SKIP() << brokerFailure.toStdString();
  mqtttest::Subscriber subscriber;
  ASSERT_EQ(subscriber.start(broker.port(), {"ostrela/#"}), QString());

  // The log goes beside the program in a build folder: a title of its own keeps it apart.
  const QString title = QStringLiteral("svc%1").arg(QCoreApplication::applicationPid());
  const QString logFile = QFileInfo(QStringLiteral(OSTRELA_EXECUTABLE))
                              .dir()
                              .filePath(QStringLiteral("Master_%1_OstrelaLog.txt").arg(title));
  QFile::remove(logFile);
  const int remotePort = freeLoopbackPort();
  const QString config =
      QStringLiteral(
          "[monitor]\nsource=simulated:25\nrate=1\ntitle=%1\ndecimals=1\ninput=C\n"
          "log=master\nremote=server\n"
          "[alarm]\nenabled=true\nmax=20\nunit=C\ndelay=0\n"
          "[mail]\nenabled=true\nserver=%2\nfrom=cellar@ostrela.test\nto=ops@ostrela.test\n"
          "[mqtt]\nhost=127.0.0.1\nport=%3\ndiscovery_prefix=\n")
          .arg(title, smtp.hostAndPort())
          .arg(broker.port());
  writeConfig(config);

  Program program(home);
  program.start({"--headless", "--config", configFile(), QStringLiteral("--remote-port=%1").arg(remotePort)});

  ASSERT_TRUE(program.waitForErr("alarm raised")) << program.err().toStdString();
  ASSERT_TRUE(waitUntil([&] { return smtp.messages().size() == 1; }, 20000));
  const QString firstReading = program.readings().value(0);
  EXPECT_TRUE(
      QRegularExpression(
          QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d 25 °C 77 °F reading alarm=off$)"))
          .match(firstReading)
          .hasMatch())
      << firstReading.toStdString();

  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, quint16(remotePort));
  ASSERT_TRUE(client.waitForConnected(10000));
  ASSERT_TRUE(program.waitForErr("remote client 1 connected"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }, 10000));

  // Back in range by a reload that changes only the source.
  writeConfig(QString(config).replace("simulated:25", "simulated:15"));
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr("configuration reloaded"));
  ASSERT_TRUE(program.waitForErr("alarm cleared")) << program.err().toStdString();
  // The return-to-normal e-mail is on its way as the service is told to stop.
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0) << program.err().toStdString();

  ASSERT_EQ(smtp.messages().size(), 2);
  EXPECT_TRUE(program.out().contains(" 15 °C 59 °F reading alarm=off")) << program.out().toStdString();
  EXPECT_TRUE(program.out().contains(" 25 °C 77 °F reading alarm=on"));
  EXPECT_TRUE(program.err().contains("e-mail sent via 127.0.0.1"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 10000));

  const QString topic = QStringLiteral("ostrela/%1/").arg(title);
  EXPECT_TRUE(subscriber.waitFor(topic + "state", [](const mqtttest::Received& r) {
    return QJsonDocument::fromJson(r.payload).object().value("alarm").toBool();
  }));
  EXPECT_TRUE(subscriber.waitFor(topic + "availability",
                                 [](const mqtttest::Received& r) { return r.payload == "offline"; }));

  // Whole lines only, one per reading.
  QFile log(logFile);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  log.close();
  QFile::remove(logFile);
  EXPECT_TRUE(text.endsWith("\r\n"));
  EXPECT_EQ(text.count("\r\n"), program.readings().size());

  // Nothing secret, no colour codes.
  EXPECT_FALSE(program.err().contains(QChar(27)));
  EXPECT_FALSE(program.out().contains(QChar(27)));
}

// The events a journal needs besides readings: the broker going and coming
// back, the log failing and recovering, clients coming and going.
TEST_F(HeadlessProcess, StateChangesAreOneLineEachOnStandardError) {
  mqtttest::Broker broker;
  const QString brokerFailure = broker.start();
  if (!brokerFailure.isEmpty()) GTEST_SKIP() << brokerFailure.toStdString();
  const QString title = QStringLiteral("events%1").arg(QCoreApplication::applicationPid());
  // A folder where the log file should be: every write fails until it goes.
  const QString logFile = QFileInfo(QStringLiteral(OSTRELA_EXECUTABLE))
                              .dir()
                              .filePath(QStringLiteral("Master_%1_OstrelaLog.txt").arg(title));
  QFile::remove(logFile);
  ASSERT_TRUE(QDir().mkpath(logFile));
  const int remotePort = freeLoopbackPort();
  writeConfig(QStringLiteral("[monitor]\nsource=simulated:20\ntitle=%1\nlog=master\nremote=server\n"
                             "[mqtt]\nhost=127.0.0.1\nport=%2\n")
                  .arg(title)
                  .arg(broker.port()));
  Program program(home);
  program.start({"--headless", "--config", configFile(), QStringLiteral("--remote-port=%1").arg(remotePort)});

  ASSERT_TRUE(program.waitForErr("Log: Readings cannot be written to the log file " + logFile))
      << program.err().toStdString();
  ASSERT_TRUE(QDir(logFile).removeRecursively());
  ASSERT_TRUE(program.waitForErr("Log: Readings are written to the log file again: " + logFile))
      << program.err().toStdString();

  mqtttest::Subscriber subscriber;
  ASSERT_EQ(subscriber.start(broker.port(), {"ostrela/+/availability"}), QString());
  ASSERT_TRUE(subscriber.waitFor(QStringLiteral("ostrela/%1/availability").arg(title),
                                 [](const mqtttest::Received& r) { return r.payload == "online"; }));
  broker.stop();
  ASSERT_TRUE(program.waitForErr("MQTT: lost the broker"));
  ASSERT_EQ(broker.restart(), QString());
  ASSERT_TRUE(program.waitForErr("is back")) << program.err().toStdString();

  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, quint16(remotePort));
  ASSERT_TRUE(program.waitForErr("remote client 1 connected"));
  client.disconnectFromHost();
  ASSERT_TRUE(program.waitForErr("remote client 1 dropped")) << program.err().toStdString();

  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
  QFile::remove(logFile);
  // Each event once, each on a line of its own.
  for (const char* event : {"cannot be written to the log file", "written to the log file again",
                            "MQTT: lost the broker", "remote client 1 dropped"})
    EXPECT_EQ(program.err().count(QLatin1String(event)), 1) << event;
}

// As a remote client: the server's readings are the service's own, and the
// connection's coming and going is reported.
TEST_F(HeadlessProcess, AsAClientShowsTheServersReadings) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  writeConfig("[monitor]\nremote=client:127.0.0.1\ninput=C\n");
  Program program(home);
  program.start(
      {"--headless", "--config", configFile(), QStringLiteral("--remote-port=%1").arg(server.serverPort())});
  ASSERT_TRUE(server.waitForNewConnection(20000));
  std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
  ASSERT_TRUE(program.waitForErr("connected to server 127.0.0.1")) << program.err().toStdString();

  peer->write(remote::build(true, 1, QStringLiteral("70.7")));
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();
  EXPECT_TRUE(program.readings().first().contains(" 21.5 °C 70.7 °F connected alarm=off"))
      << program.out().toStdString();

  peer->disconnectFromHost();
  ASSERT_TRUE(program.waitForErr("server connection closed")) << program.err().toStdString();
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A source that parses but cannot be read: the program runs and says so, as the desktop does.
TEST_F(HeadlessProcess, AnUnreadableSourceStartsAndReportsCantRead) {
  writeConfig("[monitor]\nsource=" + home.filePath("no-such-tty") + "\n");
  Program program(home);
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();
  // A failed read is no temperature: neither value is made up.
  EXPECT_TRUE(program.readings().first().endsWith(" - °C - °F can't read alarm=off"))
      << program.out().toStdString();
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A reload applies only what changed: a new mail address neither ends the
// alert in force nor lets the remote client go.
TEST_F(HeadlessProcess, AReloadOfTheMailAddressKeepsTheAlertAndTheClient) {
  const quint16 remotePort = freeLoopbackPort();
  const QString config = QStringLiteral(
      "[monitor]\nsource=simulated:25\nremote=server\n"
      "[alarm]\nenabled=true\nmax=20\nunit=C\n"
      "[mail]\nfrom=cellar@ostrela.test\nto=ops@ostrela.test\n");
  writeConfig(config);
  Program program(home);
  program.start({"--headless", "--config", configFile(), QStringLiteral("--remote-port=%1").arg(remotePort)});
  ASSERT_TRUE(program.waitForErr("alarm raised")) << program.err().toStdString();
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, remotePort);
  ASSERT_TRUE(client.waitForConnected(10000));
  ASSERT_TRUE(program.waitForErr("remote client 1 connected"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }, 10000));

  writeConfig(QString(config).replace("ops@", "night@"));
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr("configuration reloaded"));
  client.readAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }, 10000)) << "still served";
  EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
  EXPECT_FALSE(program.err().contains("dropped")) << program.err().toStdString();
  EXPECT_FALSE(program.err().contains("alarm cleared")) << program.err().toStdString();
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A sensor that starts serving on a reload gets the network's ends then;
// without remote peers the service has not loaded them.
TEST_F(HeadlessProcess, AReloadThatStartsServingOpensTheServerThen) {
  const quint16 remotePort = freeLoopbackPort();
  writeConfig("[monitor]\nsource=simulated:20\n");
  Program program(home);
  program.start({"--headless", "--config", configFile(), QStringLiteral("--remote-port=%1").arg(remotePort)});
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();
  EXPECT_FALSE(program.maps().contains("libQt6Network")) << "no remote peers, no network library";

  writeConfig("[monitor]\nsource=simulated:20\nremote=server\n");
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr("configuration reloaded"));
  QTcpSocket client;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        client.abort();
        client.connectToHost(QHostAddress::LocalHost, remotePort);
        return client.waitForConnected(1000);
      },
      20000));
  ASSERT_TRUE(program.waitForErr("remote client 1 connected")) << program.err().toStdString();
  EXPECT_FALSE(program.err().contains("no longer watched"));
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A broker that takes the connection and then answers nothing more: the old
// session's goodbye waits for an acknowledgement that never comes. A reload
// that lets it go is done while that wait goes on, off the event loop.
TEST_F(HeadlessProcess, AReloadAwayFromAStalledBrokerDoesNotWaitForItsGoodbye) {
  QTcpServer broker;
  ASSERT_TRUE(broker.listen(QHostAddress::LocalHost));
  QTcpSocket* session = nullptr;
  QByteArray received;
  QObject::connect(&broker, &QTcpServer::newConnection, [&] {
    if (session) return;
    session = broker.nextPendingConnection();
    QObject::connect(session, &QTcpSocket::readyRead, [&] {
      const bool first = received.isEmpty();
      received += session->readAll();
      // CONNACK, session accepted; after it, silence.
      if (first) session->write(QByteArray::fromHex("20020000"));
    });
  });
  // Whether the service has closed its end: what is queued on the socket
  // ends in end-of-file once it has.
  const auto closedByService = [&] {
    for (;;) {
      char byte = 0;
      const ssize_t n = ::recv(int(session->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n <= 0) return n == 0;
      char drain[4096];
      const ssize_t got = ::recv(int(session->socketDescriptor()), drain, sizeof drain, MSG_DONTWAIT);
      if (got > 0) received.append(drain, got);
    }
  };
  writeConfig(QStringLiteral("[monitor]\nsource=simulated:20\n[mqtt]\nhost=127.0.0.1\nport=%1\n")
                  .arg(broker.serverPort()));
  Program program(home);
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains("homeassistant/"); }, 20000))
      << "publishing to the stalled broker\n"
      << program.err().toStdString();

  writeConfig("[monitor]\nsource=simulated:20\n");
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr("configuration reloaded")) << program.err().toStdString();
  EXPECT_FALSE(closedByService()) << "the reload waited for the old session's goodbye";
  const qsizetype before = program.readings().size();
  ASSERT_TRUE(program.waitForReadings(before + 1)) << "monitoring goes on";
  // The broker going away ends the goodbye; the service then ends as usual.
  session->abort();
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A stop that comes while the service is still starting (its handlers are in
// place, monitoring not yet started) is handled once it runs: it ends in order.
TEST_F(HeadlessProcess, AStopWhileStartingEndsInOrder) {
  writeConfig("[monitor]\nsource=simulated:20\n");
  for (int round = 0; round < 3; ++round) {
    Program program(home);
    program.start({"--headless", "--config", configFile()});
    // Waits until the program catches SIGTERM (bit 15 of SigCgt), then stops it at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QFile status(QStringLiteral("/proc/%1/status").arg(program.pid()));
          if (!status.open(QIODevice::ReadOnly)) return false;
          for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
              return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> 14) & 1) == 1;
          return false;
        },
        10000));
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 0) << program.err().toStdString();
    EXPECT_TRUE(program.err().contains("stopping")) << program.err().toStdString();
  }
}

// A thermometer service pays for no GUI toolkit: the service is the monitoring
// core alone, whatever the locale.
TEST_F(HeadlessProcess, TheServiceMapsNoGuiLibrary) {
  const QString chip = home.filePath(QStringLiteral("sys/class/hwmon/hwmon0"));
  ASSERT_TRUE(QDir().mkpath(chip));
  for (const auto& [name, text] : {std::pair{"name", "coretemp\n"}, std::pair{"temp1_input", "21500\n"}}) {
    QFile f(chip + u'/' + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  writeConfig("[monitor]\nsource=hwmon:coretemp\n[alarm]\nenabled=true\nmax=20\n");
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    Program program(home);
    program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), home.filePath(QStringLiteral("sys")));
    program.setEnv(QStringLiteral("LANG"), QString::fromLatin1(locale));
    program.setEnv(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    program.start({"--headless", "--config", configFile()});
    ASSERT_TRUE(program.waitForErr("alarm raised: Above 20°C")) << program.err().toStdString();
    const QString maps = program.maps();
    ASSERT_TRUE(maps.contains("libQt6Core")) << "the maps were read";
    EXPECT_FALSE(maps.contains("libQt6Gui")) << maps.toStdString();
    EXPECT_FALSE(maps.contains("libQt6Widgets"));
    EXPECT_FALSE(maps.contains("libmicrohttpd")) << "no [http], no HTTP module";
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 0);
  }
}

// A hardware-monitoring thermometer from a sysfs tree: each reading is shown
// and logged like a DS1621's, and a new value is followed.
TEST_F(HeadlessProcess, AHardwareMonitorIsReadShownAndLogged) {
  const QString chip = home.filePath(QStringLiteral("sys/class/hwmon/hwmon3"));
  ASSERT_TRUE(QDir().mkpath(chip));
  const auto put = [&](const char* name, const QByteArray& text) {
    QFile f(chip + u'/' + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  put("name", "coretemp\n");
  put("temp1_label", "Package id 0\n");
  put("temp1_input", "48500\n");

  const QString title = QStringLiteral("hwmon%1").arg(QCoreApplication::applicationPid());
  const QString logFile = QFileInfo(QStringLiteral(OSTRELA_EXECUTABLE))
                              .dir()
                              .filePath(QStringLiteral("Master_%1_OstrelaLog.txt").arg(title));
  QFile::remove(logFile);
  writeConfig(QStringLiteral("[monitor]\nsource=hwmon:coretemp/Package id 0\ntitle=%1\ninput=C\nlog=master\n")
                  .arg(title));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), home.filePath(QStringLiteral("sys")));
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();
  EXPECT_TRUE(program.readings().first().contains(" 48.5 °C 119.3 °F reading"))
      << program.out().toStdString();

  put("temp1_input", "-7250\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.out().contains(" -7.25 °C "); }, 15000))
      << program.out().toStdString();
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);

  QFile log(logFile);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray lines = log.readAll();
  EXPECT_TRUE(
      lines.contains("48.50\xb0"
                     "C"))
      << lines.toStdString();
  EXPECT_TRUE(
      lines.contains("-7.25\xb0"
                     "C"))
      << lines.toStdString();
  log.remove();
}

// SIGHUP: a broken file is reported and the running configuration stays; a
// good one takes effect.
TEST_F(HeadlessProcess, ReloadKeepsTheRunningConfigurationWhenTheNewOneIsBad) {
  writeConfig("[monitor]\nsource=simulated:15\n[alarm]\nmax=30\nenabled=true\nunit=C\n");
  Program program(home);
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();

  writeConfig("[monitor]\nsource=simulated:15\nrate=2\n[alarm]\nmax=10\nenabled=true\nunit=C\n");
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr("configuration not reloaded"));
  EXPECT_TRUE(program.err().contains(configFile() + ":3:")) << program.err().toStdString();
  const qsizetype before = program.readings().size();
  ASSERT_TRUE(program.waitForReadings(before + 2));
  EXPECT_FALSE(program.err().contains("alarm raised"));

  writeConfig("[monitor]\nsource=simulated:15\n[alarm]\nmax=10\nenabled=true\nunit=C\n");
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr("configuration reloaded"));
  ASSERT_TRUE(program.waitForErr("alarm raised")) << program.err().toStdString();

  // A file gone since is reported; the alarm in force and its settings stay.
  ASSERT_TRUE(QFile::remove(configFile()));
  program.signal(SIGHUP);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.err().count("configuration not reloaded") == 2; }, 20000))
      << program.err().toStdString();
  EXPECT_FALSE(program.err().contains("alarm cleared")) << program.err().toStdString();

  program.signal(SIGINT);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A sensor that fails for a while: one line when it fails, one when it reads
// again, and readings at its rate all along; past lost_after it is lost, and
// back when it reads again.
TEST_F(HeadlessProcess, ASensorThatFailsAndRecoversIsReadOnAndSaidOnce) {
  const QString chip = home.filePath(QStringLiteral("sys/class/hwmon/hwmon0"));
  ASSERT_TRUE(QDir().mkpath(chip));
  const QString input = chip + QStringLiteral("/temp1_input");
  const auto put = [](const QString& file, const QByteArray& text) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  put(chip + QStringLiteral("/name"), "coretemp\n");
  put(input, "21500\n");
  SmtpTestServer smtp;
  ASSERT_EQ(smtp.start(), QString());
  writeConfig(QStringLiteral("[monitor]\nsource=hwmon:coretemp/temp1\nlost_after=1\ntitle=Rack\n"
                             "[mail]\nenabled=true\nserver=%1\nfrom=rack@ostrela.test\nto=ops@ostrela.test\n")
                  .arg(smtp.hostAndPort()));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), home.filePath(QStringLiteral("sys")));
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();

  ASSERT_TRUE(QFile::remove(input));
  ASSERT_TRUE(program.waitForErr("can't read")) << program.err().toStdString();
  const qsizetype failed = program.readings().size();
  ASSERT_TRUE(program.waitForReadings(failed + 2)) << "read on at its rate";
  EXPECT_TRUE(program.readings()[failed - 1].endsWith(" - °C - °F can't read alarm=off"));
  ASSERT_TRUE(program.waitForErr("sensor lost: no good reading for 1 s")) << program.err().toStdString();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return program.readings().last().endsWith(" sensor lost alarm=off"); }, 15000))
      << program.out().toStdString();

  put(input, "22000\n");
  ASSERT_TRUE(program.waitForErr("reading again")) << program.err().toStdString();
  ASSERT_TRUE(program.waitForErr("sensor back")) << program.err().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return program.out().contains(" 22 °C "); }, 15000));
  EXPECT_EQ(program.err().count("can't read"), 1);
  EXPECT_EQ(program.err().count("reading again"), 1);
  // The alarm's recipients were told that it was lost, and that it is back.
  ASSERT_TRUE(waitUntil([&] { return smtp.messages().size() == 2; }, 20000)) << program.err().toStdString();
  for (const auto& message : smtp.messages())
    EXPECT_EQ(message["subject"].toString(), "Ostrela Alert for Rack");
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

TEST_F(HeadlessProcess, ABadConfigurationEndsTheStartWithEveryProblemAndItsLine) {
  writeConfig("[monitor]\nrate=3\nsource=simulated\n\n[alarm]\nmax=hot\n[mail]\npassword=hunter2\n");
  Program program(home);
  program.start({"--headless", "--config", configFile()});
  EXPECT_EQ(program.waitForExit(), 2);
  for (int line : {2, 6, 8})
    EXPECT_TRUE(program.err().contains(QStringLiteral("%1:%2:").arg(configFile()).arg(line)));
  EXPECT_FALSE(program.err().contains("hunter2"));
  EXPECT_TRUE(program.out().isEmpty());

  Program missing(home);
  missing.start({"--headless", "--config", home.filePath("nothing.conf")});
  EXPECT_EQ(missing.waitForExit(), 2);
  EXPECT_TRUE(missing.err().contains("nothing.conf"));
}

// READY once monitoring runs, WATCHDOG from every cycle, none once the cycle stalls.
TEST_F(HeadlessProcess, TheWatchdogIsFedByTheMonitoringCycleOnly) {
  NotifySocket notify(home.filePath("notify"));
  ASSERT_TRUE(notify.bound());
  writeConfig("[monitor]\nsource=simulated:20\n");
  Program program(home);
  program.setEnv("NOTIFY_SOCKET", home.filePath("notify"));
  program.setEnv("OSTRELA_TEST_STALL_AFTER", "3");
  program.start({"--headless", "--config", configFile()});

  ASSERT_TRUE(QTest::qWaitFor([&] { return notify.count("WATCHDOG=1") >= 3; }, 20000));
  EXPECT_EQ(notify.messages().indexOf("READY=1"), 0) << notify.messages().join(' ').toStdString();
  // Three reading periods without a cycle: the watchdog would have been fed three times more.
  QTest::qWait(3 * 1100);
  EXPECT_EQ(notify.count("WATCHDOG=1"), 3);
  EXPECT_EQ(program.readings().size(), 3);

  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
  EXPECT_TRUE(notify.messages().contains("STOPPING=1"));
}

// A dead sensor is no hung service: its failed reads complete the cycle, so
// the watchdog is fed on while the sensor is read again and again.
TEST_F(HeadlessProcess, TheWatchdogIsFedWhileTheSensorFails) {
  NotifySocket notify(home.filePath("notify"));
  ASSERT_TRUE(notify.bound());
  writeConfig("[monitor]\nsource=" + home.filePath("no-such-tty") + "\n");
  Program program(home);
  program.setEnv("NOTIFY_SOCKET", home.filePath("notify"));
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return notify.count("WATCHDOG=1") >= 3; }, 20000))
      << notify.messages().join(' ').toStdString();
  EXPECT_EQ(program.err().count("can't read"), 1) << program.err().toStdString();
  EXPECT_GE(program.readings().size(), 3);
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// Under a manager that watches with WATCHDOG_USEC the service is fed at half
// that period whatever its rate, while its cycles are alive; a cycle that
// stops completing readings stops the feeding.
TEST_F(HeadlessProcess, TheWatchdogIsFedInTheManagersPeriodWhileTheCyclesAreAlive) {
  NotifySocket notify(home.filePath("notify"));
  ASSERT_TRUE(notify.bound());
  writeConfig("[monitor]\nsource=simulated:20\nrate=30\n");
  Program slow(home);
  slow.setEnv("NOTIFY_SOCKET", home.filePath("notify"));
  slow.setEnv("WATCHDOG_USEC", "2000000");
  slow.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return notify.count("WATCHDOG=1") >= 4; }, 20000))
      << notify.messages().join(' ').toStdString();
  EXPECT_LT(slow.readings().size(), notify.count("WATCHDOG=1")) << "not one per reading";
  slow.signal(SIGTERM);
  EXPECT_EQ(slow.waitForExit(), 0);

  NotifySocket stalled(home.filePath("notify2"));
  writeConfig("[monitor]\nsource=simulated:20\n");
  Program program(home);
  program.setEnv("NOTIFY_SOCKET", home.filePath("notify2"));
  program.setEnv("WATCHDOG_USEC", "1000000");
  program.setEnv("OSTRELA_TEST_STALL_AFTER", "1");
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.count("WATCHDOG=1") >= 2; }, 20000));
  // Fed on for a while after the last reading, then no more.
  qsizetype seen = 0;
  QElapsedTimer quiet;
  quiet.start();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (const qsizetype now = stalled.count("WATCHDOG=1"); now != seen) {
          seen = now;
          quiet.restart();
        }
        return quiet.elapsed() >= 2500;
      },
      30000));
  EXPECT_EQ(program.readings().size(), 1);
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

// A reader of the readings that goes away (| head -1) leaves the service
// monitoring: its alarm still comes, and SIGTERM still ends it in order.
TEST_F(HeadlessProcess, AReaderThatGoesAwayLeavesTheServiceMonitoring) {
  writeConfig("[monitor]\nsource=simulated:25\n[alarm]\nenabled=true\nmax=20\nunit=C\ndelay=3\n");
  QProcess head;
  QProcess service;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("NOTIFY_SOCKET"));
  env.insert(QStringLiteral("HOME"), home.path());
  service.setProcessEnvironment(env);
  service.setStandardOutputProcess(&head);
  service.start(QStringLiteral(OSTRELA_EXECUTABLE), {"--headless", "--config", configFile()});
  head.start(QStringLiteral("head"), {QStringLiteral("-1")});
  ASSERT_TRUE(service.waitForStarted(10000));
  ASSERT_TRUE(head.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return head.state() == QProcess::NotRunning; }, 20000));
  QByteArray err;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        err += service.readAllStandardError();
        return err.contains("alarm raised");
      },
      20000))
      << err.toStdString();
  EXPECT_EQ(service.state(), QProcess::Running);
  ::kill(pid_t(service.processId()), SIGTERM);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.exitCode(), 0);
}

// Reloads while a read is stuck (a thermometer file that never answers) keep
// the reader they have: no thread is left behind by each.
TEST_F(HeadlessProcess, ReloadsWhileAReadIsStuckLeaveNoThreadsBehind) {
  addChip(0, "coretemp", "41000");
  const QString input = home.filePath("sys/class/hwmon/hwmon0/temp1_input");
  ASSERT_TRUE(QFile::remove(input));
  ASSERT_EQ(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
  writeConfig("[monitor]\nsource=hwmon:coretemp/temp1\n");
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForErr("can't read (time-out)")) << program.err().toStdString();
  const auto threads = [&] {
    return QDir(QStringLiteral("/proc/%1/task").arg(program.pid()))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
  };
  const qsizetype before = threads();
  for (int i = 1; i <= 20; ++i) {
    program.signal(SIGHUP);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.err().count("configuration reloaded") == i; }, 10000));
  }
  EXPECT_LE(threads(), before + 1) << "threads after 20 reloads";
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0) << program.err().toStdString();
}

TEST_F(HeadlessProcess, OnceReadsComOneAndPrintsTextOrJson) {
  const struct {
    QStringList args;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--once", "--simulated-sensor=21.5"}, 0, " 21.5 °C 70.7 °F reading alarm=off\n", ""},
      {{"--once", "--simulated-sensor=-3"}, 0, " -3 °C 26.6 °F reading alarm=off\n", ""},
      {{"--once", "--port", "1=" + QDir::temp().filePath("no-such-tty")},
       1,
       "",
       "can't read (no such device)\n"},
      {{"--once", "--port", "1=simulated:warm"}, 2, "", "Invalid value for --port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    Program program(home);
    program.start(c.args);
    EXPECT_EQ(program.waitForExit(), c.exitCode) << program.err().toStdString();
    const QString out = program.out();
    EXPECT_TRUE(*c.out ? out.endsWith(QString::fromUtf8(c.out)) : out.isEmpty()) << out.toStdString();
    EXPECT_TRUE(program.err().contains(QString::fromUtf8(c.err))) << program.err().toStdString();
  }

  Program json(home);
  json.start({"--once", "--simulated-sensor=21.5", "--json"});
  ASSERT_EQ(json.waitForExit(), 0);
  const QJsonObject o = QJsonDocument::fromJson(json.out().toUtf8()).object();
  EXPECT_EQ(o.value("celsius").toDouble(), 21.5);
  EXPECT_EQ(o.value("fahrenheit").toDouble(), 70.7);
  EXPECT_EQ(o.value("unit").toString(), "°C");
  EXPECT_EQ(o.value("status").toString(), "reading");
  EXPECT_EQ(o.value("alarm").toBool(true), false);
  EXPECT_TRUE(o.value("time").toString().contains(u'T'));
}

// Why a read fails goes to the journal once, however long it goes on; the
// reading lines keep their plain status.
TEST_F(HeadlessProcess, AFileGoingMissingIsSaidOnceWithItsReason) {
  const QString input = addChip(0, "coretemp", "21500");
  writeConfig("[monitor]\nsource=hwmon:coretemp/temp1\n");
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();

  ASSERT_TRUE(QFile::remove(input));
  ASSERT_TRUE(program.waitForErr("can't read (missing file)\n")) << program.err().toStdString();
  const qsizetype failed = program.readings().size();
  ASSERT_TRUE(program.waitForReadings(failed + 2)) << "read on at its rate";
  EXPECT_EQ(program.err().count("can't read"), 1) << program.err().toStdString();
  EXPECT_TRUE(program.readings().last().endsWith(" - °C - °F can't read alarm=off"))
      << program.out().toStdString();
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

TEST_F(HeadlessProcess, OnceSaysWhyAReadingFailed) {
  const QString input = addChip(0, "coretemp", "1000000");
  const QStringList once{"--once", "--port", "1=hwmon:coretemp/temp1"};
  const auto run = [&](const QStringList& extra, int exitCode) {
    auto program = std::make_unique<Program>(home);
    program->setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
    program->start(once + extra);
    EXPECT_EQ(program->waitForExit(), exitCode) << program->err().toStdString();
    return program;
  };
  // As hot as a thermometer goes, and still a reading.
  EXPECT_TRUE(run({}, 0)->out().endsWith(" 1000 °C 1832 °F reading alarm=off\n"));

  put(input, "-274000\n");
  auto implausible = run({}, 1);
  EXPECT_EQ(implausible->err(), "can't read (implausible value)\n");
  EXPECT_TRUE(implausible->out().isEmpty());

  ASSERT_TRUE(QFile::remove(input));
  auto json = run({"--json"}, 1);
  EXPECT_EQ(json->err(), "can't read (missing file)\n");
  const QJsonObject o = QJsonDocument::fromJson(json->out().toUtf8()).object();
  EXPECT_TRUE(o.value("celsius").isNull()) << json->out().toStdString();
  EXPECT_TRUE(o.value("fahrenheit").isNull());
  EXPECT_EQ(o.value("status").toString(), "can't read");
  EXPECT_EQ(o.value("error").toString(), "missing file");
}

// An e-mail on its way when the service is stopped, to a server that never
// asks for the message: the service waits for it, a second stop ends the wait
// at once, the server is sent nothing more, and the journal says what was lost.
TEST_F(HeadlessProcess, ASecondStopAbandonsTheMailOnItsWayAndSaysSo) {
  SmtpTestServer smtp;
  SmtpServerOptions options;
  options.stallData = true;
  ASSERT_EQ(smtp.start(options), QString());
  const QString input = addChip(0, "coretemp", "21500");
  writeConfig(QStringLiteral("[monitor]\nsource=hwmon:coretemp/temp1\nlost_after=1\ntitle=Rack\n"
                             "[mail]\nenabled=true\nserver=%1\nfrom=rack@ostrela.test\nto=ops@ostrela.test\n")
                  .arg(smtp.hostAndPort()));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();
  ASSERT_TRUE(QFile::remove(input));
  ASSERT_TRUE(waitUntil([&] { return smtp.stalls().size() == 1; }, 30000)) << program.err().toStdString();

  program.signal(SIGTERM);
  ASSERT_TRUE(program.waitForErr("stopping"));
  program.signal(SIGTERM);
  // Well inside the 20 s the e-mails may otherwise hold the end.
  EXPECT_EQ(program.waitForExit(10000), 0) << program.err().toStdString();
  EXPECT_EQ(program.err().count("e-mail abandoned at shutdown: Ostrela Alert for Rack"), 1)
      << program.err().toStdString();
  EXPECT_FALSE(program.err().contains("e-mail failed")) << program.err().toStdString();
  ASSERT_TRUE(waitUntil([&] { return smtp.hangups().size() == 1; }));
  EXPECT_EQ(decodeBase64Field(smtp.hangups()[0], "after_data"), QByteArray()) << "nothing after DATA";
  EXPECT_TRUE(smtp.messages().isEmpty());
}

// A mail that reached some of its recipients is sent, and the journal names
// the ones the server refused; one refused by all is a failure.
TEST_F(HeadlessProcess, RecipientsTheServerRefusedAreNamed) {
  SmtpTestServer smtp;
  SmtpServerOptions options;
  options.refuse = {QStringLiteral("gone@ostrela.test"), QStringLiteral("left@ostrela.test")};
  ASSERT_EQ(smtp.start(options), QString());
  const QString input = addChip(0, "coretemp", "21500");
  const QString config = QStringLiteral(
                             "[monitor]\nsource=hwmon:coretemp/temp1\nlost_after=1\ntitle=Rack\n"
                             "[mail]\nenabled=true\nserver=%1\nfrom=rack@ostrela.test\nto=%2\n")
                             .arg(smtp.hostAndPort());
  writeConfig(config.arg("gone@ostrela.test, ops@ostrela.test"));
  Program program(home);
  program.setEnv(QStringLiteral("OSTRELA_SYSFS_ROOT"), sysfs());
  program.start({"--headless", "--config", configFile()});
  ASSERT_TRUE(program.waitForReadings(1)) << program.err().toStdString();
  ASSERT_TRUE(QFile::remove(input));
  ASSERT_TRUE(program.waitForErr(
      QStringLiteral("e-mail sent via %1; refused: gone@ostrela.test\n").arg(smtp.hostAndPort()), 30000))
      << program.err().toStdString();
  ASSERT_EQ(smtp.messages().size(), 1);

  writeConfig(config.arg("gone@ostrela.test, left@ostrela.test"));
  program.signal(SIGHUP);
  ASSERT_TRUE(program.waitForErr("configuration reloaded"));
  put(input, "22000\n");
  ASSERT_TRUE(program.waitForErr(
      "e-mail failed: every recipient was refused: gone@ostrela.test, left@ostrela.test", 30000))
      << program.err().toStdString();
  EXPECT_EQ(smtp.messages().size(), 1);
  program.signal(SIGTERM);
  EXPECT_EQ(program.waitForExit(), 0);
}

}  // namespace
