#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/MonitoringSettingsPanel.h"
#include "app/AlarmSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/ProgramServices.h"
#include "app/MainPanel.h"
#include "mail/MailTransport.h"
#include "monitor/AlarmRules.h"
#include "program/CommandLine.h"
#include "program/LazyModules.h"
#include "program/ModuleLoader.h"
#include "publish/MqttMessages.h"
#include "publish/PublishedReading.h"
#include "publish/Publisher.h"
#include "support/FreePort.h"
#include "support/MailTestPeers.h"
#include "support/MqttTestPeers.h"
#include "support/RawHttp.h"
#include "support/RecordingMessages.h"
#include "support/SilentWave.h"

// The program's modules as it loads them: this test program is built like
// the program and links none of the modules' libraries.

static void registerResources() { Q_INIT_RESOURCE(resources); }

namespace {

// The shared objects this process has mapped whose path contains `part`.
QStringList mapped(const QString& part) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(no /proc/self/maps)")};
  QStringList found;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash < 0) continue;
    const QString path = QString::fromLocal8Bit(line.mid(slash));
    if (path.contains(part) && !found.contains(path)) found.append(path);
  }
  return found;
}

struct Library {
  const char* module;
  const char* part;  // in the library's path
};
const Library Libraries[] = {
    {ModuleLoader::Chart, "libQt6Charts"}, {ModuleLoader::Sound, "libQt6Multimedia"},
    {ModuleLoader::Mail, "libcurl"},       {ModuleLoader::Publish, "libmosquitto"},
    {ModuleLoader::Http, "libmicrohttpd"},
};

// Which of the modules' libraries are mapped now.
QStringList mappedModuleLibraries() {
  QStringList out;
  for (const Library& library : Libraries)
    if (!mapped(QString::fromLatin1(library.part)).isEmpty()) out.append(QString::fromLatin1(library.module));
  return out;
}

class ModulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerResources(); }
  QTemporaryDir dir;
  RecordingMessages messages;
  QStringList reports;
  ModuleLoader::Report report = [this](const QString& text) { reports.append(text); };
};

TEST_F(ModulesTest, EachModuleIsMappedFromItsFirstUseOnAndWorks) {
  Options options;
  options.simulatedSensor = std::optional<double>(21.0);
  ProgramServices program(options, messages, report, QStringLiteral(OSTRELA_PLUGIN_DIR));
  Services services = program.services();
  services.paths = AppPaths{dir.path(), dir.path(), dir.path()};
  OstrelaApp app(services);
  app.start();
  // Every picture of the program is read by then, each as a PNG, so no
  // image-format plugin was asked. (Painting may load them: Qt's own styles
  // read their pictures without naming the format.)
  EXPECT_EQ(mapped(QStringLiteral("/imageformats/")), QStringList());
  app.mainPanel().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainPanel()));
  EXPECT_EQ(mappedModuleLibraries(), QStringList());
  // Serial ports are driven without a library of their own.
  EXPECT_EQ(mapped(QStringLiteral("libQt6SerialPort")), QStringList());

  // The chart: "Temperature Plot", then a reading plotted.
  app.mainPanel().Command4_Click();
  ASSERT_NE(app.chart(), nullptr);
  QWidget* chart = app.chart()->widget();
  EXPECT_TRUE(chart->isVisible());
  chart->findChild<QCheckBox*>(QStringLiteral("ChkActivate"))->setChecked(true);
  app.showReading(Reading::fromCelsius(21.5, false, 1));
  app.addChartPoint();
  QObject* axis = nullptr;
  auto* view = chart->findChild<QGraphicsView*>(QStringLiteral("MSChart1"));
  ASSERT_NE(view, nullptr);
  for (QGraphicsItem* item : view->scene()->items())
    if (QGraphicsObject* object = item->toGraphicsObject())
      for (QObject* child : object->findChildren<QObject*>())
        if (child->inherits("QValueAxis")) axis = child;
  ASSERT_NE(axis, nullptr);
  // The value axis of a new plot spans the reading by about a degree each side.
  EXPECT_NEAR(axis->property("min").toDouble(), 20.5, 0.05);
  EXPECT_NEAR(axis->property("max").toDouble(), 22.5, 0.05);
  EXPECT_EQ(mappedModuleLibraries(), QStringList{ModuleLoader::Chart});

  // A sound: it plays to its end.
  QSignalSpy played(&services.alertPlayer, &SoundPlayer::finished);
  services.alertPlayer.play(writeSilentWave(dir.path()));
  ASSERT_TRUE(played.wait(10000));
  EXPECT_EQ(mappedModuleLibraries(), (QStringList{ModuleLoader::Chart, ModuleLoader::Sound}));

  // An e-mail: a real SMTP server receives it.
  SmtpTestServer smtp;
  ASSERT_EQ(smtp.start(), QString());
  QSignalSpy sent(services.mail, &MailTransport::finished);
  services.mail->send(OutgoingMail{smtp.hostAndPort(), QStringLiteral("alarm@example.com"),
                                   QStringLiteral("me@example.com"), QStringLiteral("Alert"),
                                   QStringLiteral("Too warm"), false, QString(), QString()});
  ASSERT_TRUE(sent.wait(20000));
  EXPECT_TRUE(sent.first().at(0).toBool()) << sent.first().at(2).toString().toStdString();
  EXPECT_EQ(smtp.messages().size(), 1);
  EXPECT_EQ(mappedModuleLibraries(),
            (QStringList{ModuleLoader::Chart, ModuleLoader::Sound, ModuleLoader::Mail}));

  // MQTT, configured on the command line: with the first reading the broker
  // hears the sensor come online.
  mqtttest::Broker broker;
  ASSERT_EQ(broker.start(), QString());
  mqtttest::Subscriber subscriber;
  ASSERT_EQ(subscriber.start(broker.port(), {QStringLiteral("ostrela/#")}), QString());
  options.mqtt = MqttBroker{QStringLiteral("127.0.0.1"), quint16(broker.port())};
  ProgramServices publishing(options, messages, report, QStringLiteral(OSTRELA_PLUGIN_DIR));
  ASSERT_NE(publishing.services().publisher, nullptr);
  EXPECT_EQ(mappedModuleLibraries().size(), 3);
  PublishedReading reading;
  reading.celsius = 21.5;
  reading.fahrenheit = 70.7;
  reading.time = QDateTime::currentDateTime();
  publishing.services().publisher->publish(reading);
  EXPECT_TRUE(mqtttest::waitFor([&] {
    for (const mqtttest::Received& r : subscriber.messages())
      if (r.payload == OnlinePayload) return true;
    return false;
  }));
  // Without --http nothing is served, whatever else was used.
  EXPECT_EQ(mappedModuleLibraries(), (QStringList{ModuleLoader::Chart, ModuleLoader::Sound,
                                                  ModuleLoader::Mail, ModuleLoader::Publish}));
  EXPECT_EQ(reports, QStringList());
  app.unloadProgram();
}

// --http: the desktop's one thermometer, named by its title, with the alarm's
// limits as the panel holds them, over the same HTTP face as the service's.
TEST_F(ModulesTest, WithHttpTheDesktopServesItsThermometer) {
  const quint16 port = freeLoopbackPort();
  const CommandLine line = parseCommandLine(
      {"ostrela", "--simulated-sensor=23.5", QStringLiteral("--http=127.0.0.1:%1").arg(port)}, {});
  ASSERT_FALSE(line.exitCode) << line.text.toStdString();
  ProgramServices program(line.options, messages, report, QStringLiteral(OSTRELA_PLUGIN_DIR));
  Services services = program.services();
  services.paths = AppPaths{dir.path(), dir.path(), dir.path()};
  OstrelaApp app(services);
  app.start();
  EXPECT_TRUE(mappedModuleLibraries().contains(ModuleLoader::Http));

  // Limits in °F, as the panel may hold them: 50 °F and 100 °F.
  app.alarmSettings().alarm().setSettings(AlarmSettings::fromTexts(true, QStringLiteral("50"), QStringLiteral("100"),
                                                           false, QStringLiteral("0"), false));
  MonitoringSettingsPanel& f3 = app.monitoringSettings();
  f3.TitleTxt->setText(QStringLiteral("Lab"));
  f3.Check2->setChecked(true);
  f3.close();

  QJsonObject sensor;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QJsonArray sensors =
            QJsonDocument::fromJson(rawhttp::get(port, "/api/v1/sensors").body)["sensors"].toArray();
        sensor = sensors.size() == 1 ? sensors[0].toObject() : QJsonObject();
        return sensor["celsius"].toDouble() == 23.5;
      },
      30000))
      << QJsonDocument(sensor).toJson().toStdString();
  EXPECT_EQ(sensor["name"].toString(), "Lab");
  EXPECT_EQ(sensor["source"].toString(), "simulated");
  EXPECT_EQ(sensor["status"].toString(), "reading");
  const QJsonObject alarm = sensor["alarm"].toObject();
  EXPECT_TRUE(alarm["enabled"].toBool());
  EXPECT_FALSE(alarm["active"].toBool());
  EXPECT_DOUBLE_EQ(alarm["min_celsius"].toDouble(), 10.0);

  const QByteArray metrics = rawhttp::get(port, "/metrics").body;
  EXPECT_TRUE(metrics.contains("ostrela_temperature_celsius{sensor=\"Lab\",source=\"simulated\"} 23.5\n"))
      << metrics.toStdString();
  EXPECT_TRUE(metrics.contains(
      "ostrela_alarm_threshold_celsius{sensor=\"Lab\",source=\"simulated\",bound=\"min\"} 10\n"))
      << metrics.toStdString();
  const rawhttp::Reply page = rawhttp::get(port, "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains("Lab"));
  EXPECT_EQ(reports.filter(QStringLiteral("HTTP: serving on 127.0.0.1:%1").arg(port)).size(), 1)
      << reports.join('\n').toStdString();
  app.unloadProgram();
}

TEST_F(ModulesTest, AMissingModuleIsReportedOnceAndItsCapabilityIsOff) {
  const QStringList before = mappedModuleLibraries();
  ModuleLoader modules(dir.filePath(QStringLiteral("none")), report);
  LazySoundPlayer player(modules);
  LazyMailTransport mail(modules);

  // Sound: silent, but each play still lasts and ends.
  QSignalSpy played(&player, &SoundPlayer::finished);
  const QString file = writeSilentWave(dir.path());
  player.play(file);
  EXPECT_TRUE(player.isPlaying());
  ASSERT_TRUE(played.wait(5000));
  EXPECT_FALSE(player.isPlaying());
  player.play(file);
  player.stop();
  ASSERT_TRUE(played.wait(5000));
  EXPECT_EQ(played.size(), 2);

  // Mail: the e-mail fails with a reason, never from inside send().
  QSignalSpy sent(&mail, &MailTransport::finished);
  mail.send(OutgoingMail{});
  EXPECT_EQ(sent.size(), 0);
  ASSERT_TRUE(sent.wait(5000));
  EXPECT_FALSE(sent.first().at(0).toBool());
  EXPECT_FALSE(sent.first().at(2).toString().isEmpty());
  QSignalSpy drained(&mail, &MailTransport::drained);
  mail.finishPending(std::chrono::milliseconds(100));
  EXPECT_TRUE(drained.wait(5000));

  // The chart and the publisher: nothing is made.
  EXPECT_EQ(modules.module<ChartModule>(ModuleLoader::Chart), nullptr);
  EXPECT_EQ(modules.module<ChartModule>(ModuleLoader::Chart), nullptr);

  ASSERT_EQ(reports.size(), 3);
  EXPECT_TRUE(reports[0].contains(QStringLiteral("sound module could not be loaded")))
      << reports[0].toStdString();
  EXPECT_TRUE(reports[0].contains(QStringLiteral("alarm sounds are silent")));
  EXPECT_TRUE(reports[1].contains(QStringLiteral("mail module"))) << reports[1].toStdString();
  EXPECT_TRUE(reports[2].contains(QStringLiteral("chart module"))) << reports[2].toStdString();
  EXPECT_EQ(mappedModuleLibraries(), before);
}

TEST_F(ModulesTest, TheProgramFindsItsModulesInItsBuildFolderOrItsInstalledLibraryFolder) {
  const QString build = dir.filePath(QStringLiteral("build"));
  QDir().mkpath(build);
  QFile marker(QDir(build).filePath(QString::fromLatin1(AppPaths::buildTreeMarker)));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  const QString installed = dir.filePath(QStringLiteral("prefix/bin"));
  QDir().mkpath(installed);
  EXPECT_EQ(ModuleLoader::directoryFor(build), build + QStringLiteral("/plugins"));
  EXPECT_EQ(ModuleLoader::directoryFor(installed),
            dir.filePath(QStringLiteral("prefix/lib/ostrela/plugins")));

  for (const Library& library : Libraries)
    EXPECT_TRUE(QFile::exists(ModuleLoader::fileName(QStringLiteral(OSTRELA_PLUGIN_DIR), library.module) +
                              QStringLiteral(".so")))
        << library.module;
}

}  // namespace
