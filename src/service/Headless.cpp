#include "service/Headless.h"

#include <QCoreApplication>
#include <cstdio>

#include "monitor/Reading.h"
#include "program/CommandLine.h"
#include "program/Signals.h"
#include "publish/MqttMessages.h"
#include "sensor/Ds1621.h"
#include "sensor/SensorReader.h"
#include "service/HeadlessService.h"
#include "service/Journal.h"
#include "service/ServiceSource.h"

namespace {

void prepareApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("Ostrela"));
  QCoreApplication::setApplicationVersion(programVersion());
}

}  // namespace

int runHeadless(int& argc, char** argv, const HeadlessOptions& options) {
  const bool given = !options.configFile.isEmpty();
  const QString file = given ? options.configFile : defaultServiceConfigFile();
  const ServiceConfigReading reading = readServiceConfig(file, given);
  if (!reading.problems.isEmpty()) {
    for (const QString& p : reading.problems) journal::writeLine(stderr, p);
    return 2;
  }

  // The monitoring core alone: no window, no display, no sound.
  QCoreApplication app(argc, argv);
  prepareApplication();

  HeadlessService service(options, file, reading.config);
  UnixSignals unixSignals;
  QObject::connect(&unixSignals, &UnixSignals::terminate, &service, &HeadlessService::stop);
  QObject::connect(&unixSignals, &UnixSignals::reload, &service, &HeadlessService::reload);
  QObject::connect(&service, &HeadlessService::finished, &app, &QCoreApplication::quit);
  service.start();
  // The service's one event loop, for the whole run.
  return app.exec();
}

int runOnce(int& argc, char** argv, const OnceOptions& options) {
  QCoreApplication app(argc, argv);
  prepareApplication();

  std::optional<SensorSources> factory;
  QString why;
  if (options.simulatedSensor)
    factory =
        sourceFactory(*options.simulatedSensor ? QStringLiteral("simulated:%1").arg(**options.simulatedSensor)
                                               : QStringLiteral("simulated"),
                      &why);
  else
    factory = sourceFactory(portDevice(1, options.portDevices), &why);
  if (!factory) {
    journal::writeLine(stderr, why);
    return 2;
  }

  SensorReader reader(*factory);
  QObject::connect(&reader, &SensorReader::readingReady, &app, [&](double celsius) {
    int code = 1;
    if (celsius == NoReading) {
      journal::writeLine(stderr, QStringLiteral("can't read"));
    } else {
      // As the panel shows it by default: two decimal places, each unit from the reading itself.
      const Reading shown = Reading::fromCelsius(celsius, false, 2);
      PublishedReading r;
      r.celsius = shown.shownCelsius();
      r.fahrenheit = shown.shownFahrenheit();
      r.time = QDateTime::currentDateTime();
      r.status = QStringLiteral("reading");
      const QByteArray line = options.json ? stateMessage({}, r).payload : journal::readingLine(r).toUtf8();
      journal::writeLine(stdout, QString::fromUtf8(line));
      code = 0;
    }
    reader.closePort();
    QCoreApplication::exit(code);
  });
  reader.setCommPort(1);
  reader.requestReading();
  // This mode's one event loop; its exit code is the reading's.
  return app.exec();
}
