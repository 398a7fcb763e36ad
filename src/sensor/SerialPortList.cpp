/*
 * Lists the computer's serial ports and turns that list into a tab-separated table. On Linux it
 * walks `sysfsRoot`/class/tty. It skips entries with no device behind them and serial8250 ports
 * whose type reads 0. For ports hanging from a USB device, it fills the description, maker, serial
 * number and IDs from that device's folder. Elsewhere it copies what QSerialPortInfo reports.
 * formatSerialPorts then writes one line per entry, with a dash for anything unknown.
 */
#include "sensor/SerialPortList.h"

#include <QStringList>

#ifdef Q_OS_LINUX
#include <QDir>
#include <QFile>
#include <QFileInfo>
#else
#include <QSerialPortInfo>
#endif

#ifdef Q_OS_LINUX

namespace {

// Reads at most 4096 bytes and trims them; a missing or unreadable file gives an empty string, so
// an absent attribute just leaves its field empty.
QString attribute(const QString& folder, const QString& name) {
  QFile file(QDir(folder).filePath(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.read(4096)).trimmed();
}

std::optional<quint16> hexAttribute(const QString& folder, const QString& name) {
  bool ok = false;
  // Parsed as base 16, so "0403" gives 1027; text that is no hex number, or a value above 0xFFFF,
  // gives nothing.
  const uint value = attribute(folder, name).toUInt(&ok, 16);
  return ok && value <= 0xFFFF ? std::optional<quint16>(quint16(value)) : std::nullopt;
}

// The USB device a tty hangs from: the nearest folder above its device that
// carries the USB identifiers.
QString usbDeviceOf(const QString& ttyDevice, const QString& sysfs) {
  // Resolves the device link into the real device tree; a path that does not exist gives an empty
  // string, which ends the loop at once.
  QString folder = QFileInfo(ttyDevice).canonicalFilePath();
  const QString top = QFileInfo(sysfs).canonicalFilePath();
  // At most eight levels up, and never past the sysfs root or "/": a tty with no USB device above
  // it gives an empty result.
  for (int depth = 0; depth < 8 && !folder.isEmpty() && folder != top && folder != QLatin1String("/");
       ++depth) {
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("idVendor")))) return folder;
    folder = QFileInfo(folder).path();
  }
  return {};
}

}  // namespace

QList<SerialPortEntry> availableSerialPorts(const QString& sysfsRoot) {
  QList<SerialPortEntry> ports;
  const QDir ttys(QDir(sysfsRoot).filePath(QStringLiteral("class/tty")));
  for (const QString& name : ttys.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
    const QString folder = ttys.filePath(name);
    const QString device = QDir(folder).filePath(QStringLiteral("device"));
    // Consoles and pseudo terminals have no device behind them.
    if (!QFileInfo::exists(device)) continue;
    // The legacy UARTs are listed whether fitted or not; an absent one has no type.
    const QString driver = QFileInfo(QDir(device).filePath(QStringLiteral("driver"))).canonicalFilePath();
    // A missing type file also reads as empty, and toInt of that is 0, so such a serial8250 entry
    // is skipped as well.
    if (QFileInfo(driver).fileName() == QLatin1String("serial8250") &&
        attribute(folder, QStringLiteral("type")).toInt() == 0)
      continue;
    SerialPortEntry entry{QStringLiteral("/dev/") + name, {}, {}, {}, std::nullopt, std::nullopt};
    // Only USB-attached ports get these fields; the others keep empty text and no IDs.
    if (const QString usb = usbDeviceOf(device, sysfsRoot); !usb.isEmpty()) {
      entry.description = attribute(usb, QStringLiteral("product"));
      entry.manufacturer = attribute(usb, QStringLiteral("manufacturer"));
      entry.serialNumber = attribute(usb, QStringLiteral("serial"));
      entry.vendorId = hexAttribute(usb, QStringLiteral("idVendor"));
      entry.productId = hexAttribute(usb, QStringLiteral("idProduct"));
    }
    ports.append(entry);
  }
  return ports;
}

#else

QList<SerialPortEntry> availableSerialPorts(const QString&) {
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

#endif

namespace {
QString orDash(const QString& text) {
  // Runs of whitespace, tabs and newlines included, become single spaces, so no field can break
  // the columns or lines.
  const QString simplified = text.simplified();
  return simplified.isEmpty() ? QStringLiteral("-") : simplified;
}

QString hex4(std::optional<quint16> id) {
  // Four lower-case hex digits, zero-padded: 1027 gives "0403".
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
