#include <QApplication>

#include "alarm/QtSoundPlayer.h"
#include "app/OstrelaApp.h"
#include "app/frmtemperature.h"
#include "mail/CurlMailTransport.h"
#include "sensor/SensorFactories.h"
#include "shared/Clock.h"
#include "shared/UserMessages.h"

int main(int argc, char** argv) {
  Q_INIT_RESOURCE(resources);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ostrela"));
  QApplication::setQuitOnLastWindowClosed(false);

  const auto simulated = parseSimulatedSensorArg(QApplication::arguments());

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

  OstrelaApp ostrela(services);
  QObject::connect(&ostrela, &OstrelaApp::finished, &app, &QApplication::quit, Qt::QueuedConnection);
  ostrela.start();
  ostrela.mainPanel().show();
  // The entry box starts with the focus, its "0" selected for typing over.
  ostrela.mainPanel().Text1->setFocus();
  return app.exec();
}
