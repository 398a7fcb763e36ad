#include <QApplication>
#include <QDebug>
#include <QHostInfo>
#include <cstdio>

#include "alarm/QtSoundPlayer.h"
#include "app/CommandLine.h"
#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "mail/CurlMailTransport.h"
#include "publish/MqttPublisher.h"
#include "publish/MqttSetup.h"
#include "sensor/SensorFactories.h"
#include "sensor/SensorList.h"
#include "sensor/SensorSource.h"
#include "sensor/SerialPortList.h"
#include "sensor/SysfsThermometers.h"
#include "service/Headless.h"
#include "shared/Clock.h"
#include "shared/OpenFileLimit.h"
#include "shared/UserMessages.h"

namespace {

// --mqtt as the configuration's host-and-port text.
std::optional<QString> mqttOptionText(const Options& options) {
  if (!options.mqtt) return std::nullopt;
  const QString& host = options.mqtt->host;
  return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(options.mqtt->port);
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is read before the application object exists, so
  // --help, --version, --list-ports and mistakes need no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const CommandLine commandLine = parseCommandLine(
      arguments, [] { return formatSerialPorts(availableSerialPorts()); },
      [] { return formatSensorList(availableSerialPorts(), sysfsRoot()); });
  if (commandLine.exitCode) {
    std::fputs(commandLine.text.toLocal8Bit().constData(), *commandLine.exitCode == 0 ? stdout : stderr);
    return *commandLine.exitCode;
  }
  const Options& options = commandLine.options;
  if (options.once) return runOnce(argc, argv, {options.simulatedSensor, options.portDevices, options.json});
  if (options.headless)
    return runHeadless(argc, argv, {options.configFile, mqttOptionText(options), options.remotePort});

  raiseOpenFileLimit();
  Q_INIT_RESOURCE(resources);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ostrela"));
  QApplication::setApplicationVersion(programVersion());
  QApplication::setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QStringLiteral(OSTRELA_APP_ID));

  SystemClock clock;
  DialogMessages messages;
  QtSoundPlayer alertPlayer;
  QtSoundPlayer testPlayer;
  CurlMailTransport mail;
  const auto& simulated = options.simulatedSensor;
  Services services{
      messages,
      clock,
      AppPaths::system(),
      simulated ? SensorSources(simulatedSensorFactory(*simulated)) : sensorSources(options.portDevices),
      alertPlayer,
      testPlayer,
      &mail};
  services.portDescriptions = portDescriptions(simulated.has_value(), options.portDevices);
  services.portModels = portModels(simulated.has_value(), options.portDevices);
  services.remotePort = options.remotePort;

  // Publishing to an MQTT broker: ~/.config/Ostrela/ostrela.conf, --mqtt=HOST[:PORT] for a quick start.
  QStringList mqttNotes;
  std::unique_ptr<MqttPublisher> publisher;
  if (const auto setup = mqttSetup(defaultMqttConfigFile(), mqttOptionText(options), &mqttNotes))
    publisher =
        std::make_unique<MqttPublisher>(setup->settings, setup->credentials, QHostInfo::localHostName());
  for (const QString& note : mqttNotes) qWarning().noquote() << "MQTT:" << note;
  services.publisher = publisher.get();

  OstrelaApp ostrela(services);
  QObject::connect(&ostrela, &OstrelaApp::finished, &app, &QApplication::quit, Qt::QueuedConnection);
  ostrela.start();
  ostrela.mainPanel().show();
  // The entry box starts with the focus, its "0" selected for typing over.
  ostrela.mainPanel().Text1->setFocus();
  return app.exec();
}
