#include "service/Headless.h"

#include <QCoreApplication>
#include <cstdio>

#include "monitor/Reading.h"
#include "program/CommandLine.h"
#include "program/Signals.h"
#include "publish/MqttMessages.h"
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
  for (const QString& w : reading.warnings) journal::writeLine(stderr, QStringLiteral("warning: ") + w);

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
  QObject::connect(&reader, &SensorReader::readingReady, &app, [&](const SensorResult& result) {
    PublishedReading r;
    r.time = QDateTime::currentDateTime();
    if (result.ok()) {
      // As the panel shows it by default: two decimal places, each unit from the reading itself.
      const Reading shown = Reading::fromCelsius(*result.celsius, false, 2);
      r.celsius = shown.shownCelsius();
      r.fahrenheit = shown.shownFahrenheit();
      r.status = QStringLiteral("reading");
    } else {
      journal::writeLine(stderr, QStringLiteral("can't read (%1)").arg(result.why));
      r.status = QStringLiteral("can't read");
      r.error = result.why;
    }
    // A failure goes to standard output only as JSON: a script reading it gets null and the reason.
    if (result.ok() || options.json) {
      const QByteArray line = options.json ? stateMessage({}, r).payload : journal::readingLine(r).toUtf8();
      journal::writeLine(stdout, QString::fromUtf8(line));
    }
    const int code = result.ok() ? 0 : 1;
    reader.closePort();
    QCoreApplication::exit(code);
  });
  reader.setCommPort(1);
  reader.requestReading();
  // This mode's one event loop; its exit code is the reading's.
  return app.exec();
}
