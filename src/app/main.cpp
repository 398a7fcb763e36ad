#include <QApplication>
#include <QDebug>
#include <cstdio>

#include "program/CommandLine.h"
#include "app/OstrelaApp.h"
#include "app/ProgramServices.h"
#include "app/frmtemperature.h"
#include "sensor/SensorList.h"
#include "sensor/SerialPortList.h"
#include "sensor/SysfsThermometers.h"
#include "service/Headless.h"
#include "shared/OpenFileLimit.h"
#include "shared/StartAhead.h"
#include "shared/UserMessages.h"

int main(int argc, char** argv) {
  // The command line is read before the application object exists, so
  // --help, --version, --list-ports and mistakes need no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const CommandLine commandLine = parseCommandLine(
      arguments, [] { return formatSerialPorts(availableSerialPorts(sysfsRoot())); },
      [] { return formatSensorList(availableSerialPorts(sysfsRoot()), sysfsRoot()); });
  if (commandLine.exitCode) {
    std::fputs(commandLine.text.toLocal8Bit().constData(), *commandLine.exitCode == 0 ? stdout : stderr);
    return *commandLine.exitCode;
  }
  const Options& options = commandLine.options;
  if (options.once) return runOnce(argc, argv, {options.simulatedSensor, options.portDevices, options.json});
  if (options.headless)
    return runHeadless(argc, argv, {options.configFile, brokerText(options), options.remotePort});

  raiseOpenFileLimit();
  Q_INIT_RESOURCE(resources);
  // The heap the first paint uses is faulted in at once; fontconfig's load
  // and the panel's pictures are done while the application object connects
  // to the display.
  ReserveStartHeap(StartHeapBytes);
  LoadFontConfigurationAhead();
  frmtemperature::prefetchPictures();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ostrela"));
  QApplication::setApplicationVersion(programVersion());
  QApplication::setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QStringLiteral(OSTRELA_APP_ID));

  DialogMessages messages;
  ProgramServices program(commandLine.options, messages);
  for (const QString& note : program.mqttNotes()) qWarning().noquote() << "MQTT:" << note;

  OstrelaApp ostrela(program.services());
  QObject::connect(&ostrela, &OstrelaApp::finished, &app, &QApplication::quit, Qt::QueuedConnection);
  AwaitFontConfiguration();
  ostrela.startMainPanel();
  ostrela.mainPanel().show();
  // The entry box starts with the focus, its "0" selected for typing over.
  ostrela.mainPanel().Text1->setFocus();
  return app.exec();
}
