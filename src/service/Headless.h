#pragma once

#include <QString>
#include <optional>

#include "sensor/SensorFactories.h"

struct HeadlessOptions {
  QString configFile;                 // empty: the default file, which may be missing
  std::optional<QString> mqttOption;  // --mqtt=HOST[:PORT]
  quint16 remotePort = 100;
};

// Monitoring without a display, configured by the configuration file; the
// program's exit code. argc/argv go to the application object.
int runHeadless(int& argc, char** argv, const HeadlessOptions& options);

struct OnceOptions {
  std::optional<std::optional<double>> simulatedSensor;
  PortDevices portDevices;
  bool json = false;
};

// One reading of Com1's source on standard output; 0, or 1 when it cannot be read.
int runOnce(int& argc, char** argv, const OnceOptions& options);
