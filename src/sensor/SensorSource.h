#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "sensor/SensorFactories.h"
#include "sensor/TemperatureSource.h"

// What one port choice reads, as written after --port N= (or wherever a
// source is named in text):
//   /dev/ttyUSB0                a DS1621 on a serial port's modem lines
//   i2c:/dev/i2c-1[@0x48]       a DS1621 on an I²C bus (0x48..0x4F)
//   hwmon:CHIP[#I][/tempK|/LABEL] or a .../tempK_input path
//                               a hardware-monitoring thermometer
//   w1:28-0000012345ab          a 1-Wire thermometer
//   simulated[:CELSIUS]         a simulated DS1621, drifting or held
// Each kind lives in a file of its own, listed in one table (SourceKinds.h).
struct SensorSource {
  enum class Kind { Serial, I2c, Hwmon, OneWire, Simulated };
  Kind kind = Kind::Serial;
  QString device;                 // serial port, I²C bus, or a tempK_input path
  int address = 0x48;             // I²C
  QString chip;                   // hwmon chip name
  int chipIndex = 1;              // which chip of that name, from 1
  QString sensor;                 // hwmon "tempK" or a label; empty: the chip's first
  QString id;                     // 1-Wire device
  std::optional<double> celsius;  // simulated: held there; none: drifting
  bool operator==(const SensorSource&) const = default;
};

// A DS1621 on the serial port `device`.
SensorSource serialSource(const QString& device);

// Reads one source text; nothing, with `error` saying what is wrong, when it
// is not one.
std::optional<SensorSource> parseSensorSource(const QString& text, QString* error = nullptr);

// The text parseSensorSource reads back into `source`.
QString sourceText(const SensorSource& source);

// What a port choice's tool tip says it reads: "DS1621 at 0x48 on
// /dev/i2c-1", "coretemp Package id 0", "DS18B20 28-0000012345ab (1-Wire)".
QString describeSource(const SensorSource& source);

// The kind of thermometer, for dashboards: "DS1621 thermometer", "DS18B20
// thermometer (1-Wire)", "coretemp hardware monitor", ...
QString sourceModel(const SensorSource& source);

struct SourceOptions {
  QString sysfsRoot;  // empty: sysfsRoot()
  // How long a sysfs reading may take before it is abandoned; a DS18B20's
  // conversion with one retry by the kernel takes about 1.6 s.
  std::chrono::milliseconds fileDeadline{1000};
  std::chrono::milliseconds oneWireDeadline{2500};
};

// The reader of `source` as port `portNumber`.
std::unique_ptr<TemperatureSource> makeTemperatureSource(const SensorSource& source, int portNumber,
                                                         const SourceOptions& options = {});
// The reader of a source named directly, not as one of the desktop's ports.
std::unique_ptr<TemperatureSource> makeTemperatureSource(const SensorSource& source,
                                                         const SourceOptions& options = {});

// The sources of ports 1..3: each chosen text read by parseSensorSource, a
// port not chosen (or a text that is no source) on the platform's own serial
// port.
SensorSources sensorSources(const PortDevices& chosen, const SourceOptions& options = {});
