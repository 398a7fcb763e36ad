#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "sensor/TemperatureSource.h"

// Where sysfs is mounted: OSTRELA_SYSFS_ROOT when set (tests, demos), else /sys.
QString sysfsRoot();

// A number of thousandths (millidegrees) filling a whole sysfs value file;
// nothing when it is empty or holds anything else.
std::optional<long> parseMillidegrees(std::string_view text);

// The temperature in a 1-Wire w1_slave file, in millidegrees: nothing unless
// its first line ends in YES (the CRC matched) and its second holds t=.
std::optional<long> parseW1Slave(std::string_view text);

// What a value file's text gives: the temperature, an "implausible value" or
// an "unparsable value".
SensorResult millidegreesReading(std::string_view text);
// The same for a w1_slave file's text, and a "CRC error" when its first line says NO.
SensorResult w1SlaveReading(std::string_view text);

// One hardware-monitoring chip: /sys/class/hwmon/hwmonN.
struct HwmonChip {
  QString dir;
  QString name;
  int index = 1;  // which chip of this name, counted from 1 in hwmonN order
};
// Every chip, in hwmonN order.
QList<HwmonChip> hwmonChips(const QString& root);

// One of a chip's thermometers.
struct HwmonTemp {
  int number = 0;  // K of tempK_input
  QString input;   // path of tempK_input
  QString label;   // tempK_label, empty without one
};
QList<HwmonTemp> hwmonTemps(const QString& chipDir);

// The tempK_input of chip `name` (its `index`-th of that name): `sensor` is
// "tempK", a label, or empty for the chip's first thermometer. Empty when
// there is no such file.
QString findHwmonInput(const QString& root, const QString& name, int index, const QString& sensor);
// The label of the thermometer whose input file is `input`, when it has one.
QString hwmonLabelOf(const QString& input);

// The 1-Wire thermometers present (IDs such as 28-0000012345ab), sorted.
QStringList oneWireThermometers(const QString& root);
// The chip a 1-Wire family code names (DS18B20 for 28...), or empty.
QString oneWireChip(const QString& id);

// How a sysfs thermometer finds its file.
struct HwmonChoice {
  QString input;  // a tempK_input path given outright, or empty
  QString chip;
  int index = 1;
  QString sensor;
};

// A thermometer read from a sysfs file in one go, right on the calling
// thread: open, read, close.
class FileThermometer {
 public:
  virtual ~FileThermometer() = default;
  virtual SensorResult readNow() = 0;
  // The same, for a thermometer read again and again: a value file may stay
  // open between readings. Not thread-safe.
  virtual SensorResult readAgain() { return readNow(); }
  // The source was opened again: what comes next is a first value. Thread-safe.
  virtual void restart() {}
  // Closes a file kept open by readAgain. Not during a read.
  virtual void letGo() {}
};
std::shared_ptr<FileThermometer> hwmonThermometer(QString root, HwmonChoice choice);
// A DS18B20 holds 85.000 °C from power-on until its first conversion, so that
// value is refused ("power-on value") as the first one after the start, a
// restart or a failed read; at any other time it is a reading.
std::shared_ptr<FileThermometer> oneWireThermometer(QString root, QString id);

// A source reading `thermometer` right away; the reading thread abandons a
// read that takes longer than `deadline`.
std::unique_ptr<TemperatureSource> fileSource(std::shared_ptr<FileThermometer> thermometer,
                                              std::chrono::milliseconds deadline);

// A source reading `thermometer` on a helper thread, abandoned after
// `deadline` (a dead 1-Wire bus blocks a read for about a second per try)
// with a "time-out".
std::unique_ptr<TemperatureSource> withDeadline(std::shared_ptr<FileThermometer> thermometer,
                                                std::chrono::milliseconds deadline);
