#include "sensor/SensorList.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "sensor/SensorSource.h"
#include "sensor/SysfsThermometers.h"

namespace {

QString orDash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

QString celsiusText(const SensorResult& result) {
  return result.ok() ? QStringLiteral("%1 °C").arg(*result.celsius, 0, 'f', 3) : QStringLiteral("can't read");
}

QString i2cBuses(const QString& root) {
  const QDir dir(root + QStringLiteral("/class/i2c-dev"));
  QStringList buses =
      dir.entryList({QStringLiteral("i2c-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
  std::sort(buses.begin(), buses.end(),
            [](const QString& a, const QString& b) { return a.mid(4).toInt() < b.mid(4).toInt(); });
  QString text;
  for (const QString& bus : buses) {
    QFile name(dir.filePath(bus) + QStringLiteral("/name"));
    const QString adapter =
        name.open(QIODevice::ReadOnly) ? QString::fromUtf8(name.readLine(256)).trimmed() : QString();
    text += QStringLiteral("i2c:/dev/%1\t%2\n").arg(bus, orDash(adapter));
  }
  return text;
}

// A file that does not answer (a dead bus, a pipe) holds the list up no longer than a reading.
SensorResult readWithin(std::shared_ptr<FileThermometer> thermometer, std::chrono::milliseconds deadline) {
  return withDeadline(std::move(thermometer), deadline)->read([] {});
}

QString hwmonThermometers(const QString& root) {
  QString text;
  for (const HwmonChip& chip : hwmonChips(root)) {
    const QString name = chip.index == 1 ? chip.name : chip.name + u'#' + QString::number(chip.index);
    for (const HwmonTemp& temp : hwmonTemps(chip.dir)) {
      const SensorResult celsius =
          readWithin(hwmonThermometer(root, {temp.input, {}, 1, {}}), SourceOptions().fileDeadline);
      text += QStringLiteral("hwmon:%1/temp%2\t%3\t%4\t%5\n")
                  .arg(name)
                  .arg(temp.number)
                  .arg(orDash(chip.name), orDash(temp.label), celsiusText(celsius));
    }
  }
  return text;
}

QString oneWire(const QString& root) {
  QString text;
  for (const QString& id : oneWireThermometers(root))
    text += QStringLiteral("w1:%1\t%2\t%3\n")
                .arg(id, oneWireChip(id),
                     celsiusText(readWithin(oneWireThermometer(root, id), SourceOptions().oneWireDeadline)));
  return text;
}

QString section(const QString& heading, const QString& found, const QString& howToEnable) {
  return heading + u'\n' + (found.isEmpty() ? howToEnable + u'\n' : found) + u'\n';
}

}  // namespace

QString formatSensorList(const QList<SerialPortEntry>& serialPorts, const QString& root) {
  QString serial = serialPorts.isEmpty() ? QString() : formatSerialPorts(serialPorts);
  QString text;
  text += section(QStringLiteral("Serial ports (a DS1621 on the modem lines):"), serial,
                  QStringLiteral("  none found; USB adapters appear as /dev/ttyUSB* (group dialout)"));
  text += section(
      QStringLiteral("I²C buses (a DS1621 at 0x48; add @0x49..@0x4f for another address):"), i2cBuses(root),
      QStringLiteral("  none found; load i2c-dev (sudo modprobe i2c-dev; on a Raspberry Pi enable I2C\n"
                     "  in raspi-config) and join the group i2c (sudo usermod -aG i2c $USER)"));
  text +=
      section(QStringLiteral("Hardware monitoring (SOURCE, chip, label, value):"), hwmonThermometers(root),
              QStringLiteral("  none found; load the chip's driver (sudo sensors-detect, from lm-sensors)"));
  text +=
      section(QStringLiteral("1-Wire thermometers (SOURCE, chip, value):"), oneWire(root),
              QStringLiteral("  none found; on a Raspberry Pi add dtoverlay=w1-gpio to config.txt (data on\n"
                             "  GPIO4 with a 4.7 kΩ pull-up to 3.3 V) and restart"));
  return text;
}
