/*
 * Gathers the program's outside world into one Services bundle from the command-line options. The
 * module loader is built first, and the sound players, mail transport and HTTP face are built on
 * top of it. Sensor sources come either from one simulated sensor or from the port devices given.
 * The MQTT publisher and the HTTP face are wired in afterwards, and only when their set-up asks
 * for them.
 */
#include "app/ProgramServices.h"

#include <QSysInfo>

#include "mail/MailTransport.h"
#include "publish/MqttSetup.h"
#include "publish/Publisher.h"
#include "sensor/SensorFactories.h"
#include "sensor/SensorSource.h"

// Members start in their header order, so modules_ is complete before the players, mail and http_
// take it, and services_ is built last from all of them.
ProgramServices::ProgramServices(const Options& options, UserMessages& messages, ModuleLoader::Report report,
                                 QString moduleDirectory)
    : modules_(std::move(moduleDirectory), std::move(report)),
      alertPlayer_(modules_),
      testPlayer_(modules_),
      mail_(modules_),
      http_(modules_, modules_.report()),
      services_{messages,
                clock_,
                AppPaths::system(),
                options.simulatedSensor ? SensorSources(simulatedSensorFactory(*options.simulatedSensor))
                                        : sensorSources(options.portDevices),
                alertPlayer_,
                testPlayer_,
                &mail_} {
  services_.portDescriptions = portDescriptions(options.simulatedSensor.has_value(), options.portDevices);
  services_.portModels = portModels(options.simulatedSensor.has_value(), options.portDevices);
  services_.remotePort = options.remotePort;
  services_.chart = moduleChartFactory(modules_);
  services_.remote = moduleRemoteFactory(modules_);
  // Publishing to an MQTT broker: ~/.config/Ostrela/ostrela.conf, --mqtt=HOST[:PORT] for a quick start.
  if (const auto setup = mqttSetup(defaultMqttConfigFile(), brokerText(options), &mqttNotes_))
    publisher_ = std::make_unique<LazyPublisher>(modules_, *setup, QSysInfo::machineHostName());
  // Stays null when mqttSetup yields no set-up, so users of services_.publisher must allow for no
  // publisher.
  services_.publisher = publisher_.get();
  if (options.http.enabled) {
    services_.http = &http_;
    services_.httpSettings = options.http;
    // One source name for each of ports 1 to 3, all "simulated" when a simulated sensor is in use.
    for (int port = 1; port <= 3; ++port)
      services_.portSources.append(options.simulatedSensor ? QStringLiteral("simulated")
                                                           : portDevice(port, options.portDevices));
    // Mail results reach the HTTP face only with --http. Using mail_ as the context ties the
    // connection's lifetime to mail_.
    QObject::connect(&mail_, &MailTransport::finished, &mail_,
                     [this](bool delivered) { http_.mailNotice(delivered); });
  }
}

ProgramServices::~ProgramServices() = default;
