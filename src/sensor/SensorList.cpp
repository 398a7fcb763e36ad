/*
 * Writes the list of every source this computer offers as four sections: serial ports, I²C buses,
 * hardware-monitoring thermometers and 1-Wire thermometers. Each line goes to the sink as soon as
 * it is built. The serial ports come from the caller. The I²C buses are found under the sysfs root
 * given. The thermometers are found there too, and each is read once under its deadline so its
 * current value appears. formatSensorList only gathers the same chunks into one string.
 */
#include "sensor/SensorList.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "sensor/SensorSource.h"
#include "sensor/SysfsThermometers.h"

namespace {

// An empty field still takes a column, so the tab-separated columns stay aligned.
QString orDash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

QString celsiusText(const SensorResult& result) {
  // Three decimals, so 21.5 shows as "21.500 °C"; a failed reading shows only "can't read", not
  // its reason.
  return result.ok() ? QStringLiteral("%1 °C").arg(*result.celsius, 0, 'f', 3) : QStringLiteral("can't read");
}

void i2cBuses(const QString& root, const ListSink& out) {
  const QDir dir(root + QStringLiteral("/class/i2c-dev"));
  QStringList buses =
      dir.entryList({QStringLiteral("i2c-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
  // Sorted by the number after "i2c-", so i2c-1, i2c-10, i2c-2 come out as 1, 2, 10 rather than in
  // text order.
  std::sort(buses.begin(), buses.end(),
            [](const QString& a, const QString& b) { return a.mid(4).toInt() < b.mid(4).toInt(); });
  for (const QString& bus : buses) {
    QFile name(dir.filePath(bus) + QStringLiteral("/name"));
    // Only the first line of the name file is kept, at most 256 bytes; a bus whose name cannot be
    // read gets a dash.
    const QString adapter =
        name.open(QIODevice::ReadOnly) ? QString::fromUtf8(name.readLine(256)).trimmed() : QString();
    out(QStringLiteral("i2c:/dev/%1\t%2\n").arg(bus, orDash(adapter)));
  }
}

// A file that does not answer (a dead bus, a pipe) holds the list up no longer than a reading.
SensorResult readWithin(std::shared_ptr<FileThermometer> thermometer, std::chrono::milliseconds deadline) {
  // The source is wrapped by withDeadline and read once; the empty callback is handed to read as
  // it stands.
  return withDeadline(std::move(thermometer), deadline)->read([] {});
}

void hwmonThermometers(const QString& root, const ListSink& out) {
  for (const HwmonChip& chip : hwmonChips(root)) {
    const QString name = chip.index == 1 ? chip.name : chip.name + u'#' + QString::number(chip.index);
    for (const HwmonTemp& temp : hwmonTemps(chip.dir)) {
      const SensorResult celsius =
          readWithin(hwmonThermometer(root, {temp.input, {}, 1, {}}), SourceOptions().fileDeadline);
      out(QStringLiteral("hwmon:%1/temp%2\t%3\t%4\t%5\n")
              .arg(name)
              .arg(temp.number)
              .arg(orDash(chip.name), orDash(temp.label), celsiusText(celsius)));
    }
  }
}

void oneWire(const QString& root, const ListSink& out) {
  // The chip is derived from the id, and the value is read under the longer 1-Wire deadline (2500
  // ms by default).
  for (const QString& id : oneWireThermometers(root))
    out(QStringLiteral("w1:%1\t%2\t%3\n")
            .arg(id, oneWireChip(id),
                 celsiusText(readWithin(oneWireThermometer(root, id), SourceOptions().oneWireDeadline))));
}

// The heading, then each line as soon as `lines` has it, or how to enable the kind when it has none.
void section(const ListSink& out, const QString& heading, const std::function<void(const ListSink&)>& lines,
             const QString& howToEnable) {
  out(heading + u'\n');
  // Set by the first line `lines` hands over; when it stays false, the section prints its hint on
  // enabling the kind instead.
  bool any = false;
  lines([&](const QString& line) {
    any = true;
    out(line);
  });
  if (!any) out(howToEnable + u'\n');
  // A blank line ends each section, so the next heading stands apart.
  out(QStringLiteral("\n"));
}

}  // namespace

void writeSensorList(const QList<SerialPortEntry>& serialPorts, const QString& root, const ListSink& out) {
  section(
      out, QStringLiteral("Serial ports (a DS1621 on the modem lines):"),
      [&](const ListSink& line) {
        // All serial ports arrive as one chunk; with an empty list no line is written and the hint
        // is shown instead.
        if (!serialPorts.isEmpty()) line(formatSerialPorts(serialPorts));
      },
      QStringLiteral("  none found; USB adapters appear as /dev/ttyUSB* (group dialout)"));
  section(
      out, QStringLiteral("I²C buses (a DS1621 at 0x48; add @0x49..@0x4f for another address):"),
      [&](const ListSink& line) { i2cBuses(root, line); },
      QStringLiteral("  none found; load i2c-dev (sudo modprobe i2c-dev; on a Raspberry Pi enable I2C\n"
                     "  in raspi-config) and join the group i2c (sudo usermod -aG i2c $USER)"));
  section(
      out, QStringLiteral("Hardware monitoring (SOURCE, chip, label, value):"),
      [&](const ListSink& line) { hwmonThermometers(root, line); },
      QStringLiteral("  none found; load the chip's driver (sudo sensors-detect, from lm-sensors)"));
  section(
      out, QStringLiteral("1-Wire thermometers (SOURCE, chip, value):"),
      [&](const ListSink& line) { oneWire(root, line); },
      QStringLiteral("  none found; on a Raspberry Pi add dtoverlay=w1-gpio to config.txt (data on\n"
                     "  GPIO4 with a 4.7 kΩ pull-up to 3.3 V) and restart"));
}

QString formatSensorList(const QList<SerialPortEntry>& serialPorts, const QString& root) {
  QString text;
  writeSensorList(serialPorts, root, [&](const QString& chunk) { text += chunk; });
  return text;
}
