#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "http/HttpSettings.h"
#include "sensor/SensorFactories.h"

// An MQTT broker to publish readings to.
struct MqttBroker {
  QString host;
  quint16 port = 1883;
  bool operator==(const MqttBroker&) const = default;
};

// Every choice the command line can make.
struct Options {
  // Absent: real serial ports. An empty inner value: drifting simulated sensors.
  std::optional<std::optional<double>> simulatedSensor;
  PortDevices portDevices;
  quint16 remotePort = 100;
  std::optional<MqttBroker> mqtt;
  HttpSettings http;      // --http: enabled, with its addresses and token
  bool headless = false;  // monitoring without a display, from the configuration file
  QString configFile;     // with headless; empty: the default file
  bool once = false;      // one reading of Com1 to standard output
  bool json = false;      // with once
};

// The outcome of reading the command line: either options to run with, or an
// exit code with the text to print (standard output for 0, errors otherwise).
struct CommandLine {
  Options options;
  std::optional<int> exitCode;
  QString text;
  QStringList warnings;  // to be said, but no reason to stop
};

// Reads `arguments` (the program name first) without needing a display or an
// application object. Options of Qt itself (-platform, -style, ...) are left
// for the application object. `listPorts` gives the text of --list-ports,
// `listSensors` that of --list-sensors. Each --port value is checked with
// parseSensorSource.
CommandLine parseCommandLine(const QStringList& arguments, const std::function<QString()>& listPorts,
                             const std::function<QString()>& listSensors = {});

// The program's own command line, read with this computer's ports and
// sensors for the lists. What --help, --version, the lists and mistakes say is
// printed here (standard output for an exit code of 0, else standard error);
// the exit code then says the program is done.
CommandLine readCommandLine(int argc, char** argv);

// The program's version as the build gives it.
QString programVersion();

// --mqtt=HOST[:PORT] as the configuration file writes a broker.
std::optional<QString> brokerText(const Options& options);
