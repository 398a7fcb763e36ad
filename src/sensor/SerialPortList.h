#pragma once

#include <QList>
#include <QString>
#include <optional>

// One serial port as the system reports it.
struct SerialPortEntry {
  QString device;  // e.g. /dev/ttyUSB0
  QString description;
  QString manufacturer;
  QString serialNumber;
  std::optional<quint16> vendorId;  // USB only
  std::optional<quint16> productId;
};

// The serial ports this computer has now. On Linux they are read from the
// sysfs tree at `sysfsRoot`; other systems ask their own.
QList<SerialPortEntry> availableSerialPorts(const QString& sysfsRoot = QStringLiteral("/sys"));

// One line per port, tab-separated: device, description, manufacturer,
// serial number, USB vendor:product ("-" for anything unknown), under a
// heading; a plain sentence when there is none.
QString formatSerialPorts(const QList<SerialPortEntry>& ports);
