#include <QApplication>
#include <QDebug>
#include <QHostInfo>
#include <cstdio>

#include "alarm/QtSoundPlayer.h"
#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "mail/CurlMailTransport.h"
#include "publish/MqttPublisher.h"
#include "publish/MqttSetup.h"
#include "sensor/SensorFactories.h"
#include "shared/Clock.h"
#include "shared/UserMessages.h"

int main(int argc, char** argv) {
  Q_INIT_RESOURCE(resources);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ostrela"));
  QApplication::setQuitOnLastWindowClosed(false);

  const auto simulated = parseSimulatedSensorArg(QApplication::arguments());

  // Remote vovovizing's port, the same at both ends; ports below 1024 need a privilege on Linux.
  quint16 remotePort = 100;
  for (const QString& arg : QApplication::arguments()) {
    if (!arg.startsWith(QStringLiteral("--remote-port="))) continue;
    bool ok = false;
    const uint port = arg.mid(int(qstrlen("--remote-port="))).toUInt(&ok);
    if (!ok || port < 1 || port > 65535) {
      std::fprintf(stderr, "ostrela: --remote-port needs a port number from 1 to 65535, not \"%s\"\n",
                   qPrintable(arg.mid(int(qstrlen("--remote-port=")))));
      return 2;
    }
    remotePort = quint16(port);
  }

  SystemClock clock;
  DialogMessages messages;
  QtSoundPlayer alertPlayer;
  QtSoundPlayer testPlayer;
  CurlMailTransport mail;
  Services services{messages,
                    clock,
                    AppPaths::system(),
                    simulated ? simulatedSensorFactory(*simulated) : serialPortFactory(),
                    alertPlayer,
                    testPlayer,
                    &mail};
  services.remotePort = remotePort;

  // Publishing to an MQTT broker: ~/.config/Ostrela/ostrela.conf, --mqtt=HOST[:PORT] for a quick start.
  std::optional<QString> mqttOption;
  for (const QString& arg : QApplication::arguments())
    if (arg.startsWith(QLatin1String("--mqtt="))) mqttOption = arg.mid(7);
  QStringList mqttNotes;
  std::unique_ptr<MqttPublisher> publisher;
  if (const auto setup = mqttSetup(defaultMqttConfigFile(), mqttOption, &mqttNotes))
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
