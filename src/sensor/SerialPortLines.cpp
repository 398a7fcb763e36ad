#include "sensor/SerialPortLines.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace {

#ifdef Q_OS_LINUX
void modemIoctl(int fd, unsigned long request, int* bits) {
  if (::ioctl(fd, request, bits) == -1) throw PortError(std::strerror(errno));
}
#endif

}  // namespace

SerialPortLines::SerialPortLines(int portNumber, QString deviceName)
    : portNumber_(portNumber), deviceName_(deviceName.isEmpty() ? deviceNameFor(portNumber) : deviceName) {}

SerialPortLines::~SerialPortLines() = default;

QString SerialPortLines::deviceNameFor(int portNumber) {
  if (portNumber < 1 || portNumber > 3) return {};
#ifdef Q_OS_WIN
  return QStringLiteral("COM%1").arg(portNumber);
#else
  return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

void SerialPortLines::open() {
  if (deviceName_.isEmpty()) throw PortError("there is no serial port " + std::to_string(portNumber_));
  if (serial_.isOpen()) throw PortError("the serial port is already open");
  serial_.setPortName(deviceName_);
  // RTS carries the bus clock, so the driver must never drive it for flow control.
  serial_.setFlowControl(QSerialPort::NoFlowControl);
  if (!serial_.open(QIODevice::ReadWrite))
    throw PortError(QStringLiteral("%1: %2").arg(deviceName_, serial_.errorString()).toStdString());
}

void SerialPortLines::close() { serial_.close(); }

bool SerialPortLines::isOpen() const { return serial_.isOpen(); }

void SerialPortLines::requireOpen() const {
  if (!serial_.isOpen()) throw PortError("the serial port is not open");
}

void SerialPortLines::setDtr(bool high) {
  requireOpen();
#ifdef Q_OS_LINUX
  int bits = TIOCM_DTR;
  modemIoctl(serial_.handle(), high ? TIOCMBIS : TIOCMBIC, &bits);
#else
  if (!serial_.setDataTerminalReady(high)) throw PortError(serial_.errorString().toStdString());
#endif
}

void SerialPortLines::setRts(bool high) {
  requireOpen();
#ifdef Q_OS_LINUX
  int bits = TIOCM_RTS;
  modemIoctl(serial_.handle(), high ? TIOCMBIS : TIOCMBIC, &bits);
#else
  if (!serial_.setRequestToSend(high)) throw PortError(serial_.errorString().toStdString());
#endif
}

bool SerialPortLines::cts() {
  requireOpen();
#ifdef Q_OS_LINUX
  int status = 0;
  modemIoctl(serial_.handle(), TIOCMGET, &status);
  return (status & TIOCM_CTS) != 0;
#else
  serial_.clearError();
  const QSerialPort::PinoutSignals pins = serial_.pinoutSignals();
  if (serial_.error() != QSerialPort::NoError) throw PortError(serial_.errorString().toStdString());
  return pins.testFlag(QSerialPort::ClearToSendSignal);
#endif
}

LineChangeFilter::LineChangeFilter(std::unique_ptr<ModemLines> inner) : inner_(std::move(inner)) {}

void LineChangeFilter::open() {
  dtr_.reset();
  rts_.reset();
  inner_->open();
}

void LineChangeFilter::close() {
  dtr_.reset();
  rts_.reset();
  inner_->close();
}

void LineChangeFilter::setDtr(bool high) {
  if (dtr_ == high) return;
  dtr_.reset();
  inner_->setDtr(high);
  dtr_ = high;
}

void LineChangeFilter::setRts(bool high) {
  if (rts_ == high) return;
  rts_.reset();
  inner_->setRts(high);
  rts_ = high;
}
