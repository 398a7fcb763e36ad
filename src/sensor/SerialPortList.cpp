#include "sensor/SerialPortList.h"

#include <QSerialPortInfo>
#include <QStringList>

QList<SerialPortEntry> availableSerialPorts() {
  QList<SerialPortEntry> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    SerialPortEntry entry{info.systemLocation(), info.description(), info.manufacturer(),
                          info.serialNumber(),   std::nullopt,       std::nullopt};
    if (info.hasVendorIdentifier()) entry.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier()) entry.productId = info.productIdentifier();
    ports.append(entry);
  }
  return ports;
}

namespace {
QString orDash(const QString& text) {
  const QString simplified = text.simplified();
  return simplified.isEmpty() ? QStringLiteral("-") : simplified;
}

QString hex4(std::optional<quint16> id) {
  return id ? QStringLiteral("%1").arg(*id, 4, 16, QLatin1Char('0')) : QStringLiteral("????");
}
}  // namespace

QString formatSerialPorts(const QList<SerialPortEntry>& ports) {
  if (ports.isEmpty()) return QStringLiteral("No serial ports found.\n");
  QString text = QStringLiteral("DEVICE\tDESCRIPTION\tMANUFACTURER\tSERIAL NUMBER\tUSB ID\n");
  for (const SerialPortEntry& port : ports) {
    const QString usb = port.vendorId || port.productId
                            ? hex4(port.vendorId) + QLatin1Char(':') + hex4(port.productId)
                            : QStringLiteral("-");
    text += QStringList{orDash(port.device), orDash(port.description), orDash(port.manufacturer),
                        orDash(port.serialNumber), usb}
                .join(QLatin1Char('\t')) +
            QLatin1Char('\n');
  }
  return text;
}
