/*
 * Drives a serial port's DTR and RTS lines and reads its CTS line. On Linux this works on the file
 * descriptor through termios and modem ioctls; elsewhere it goes through QSerialPort. open must
 * come before any line call, because each line call throws PortError when the port is not open. On
 * Linux, close puts back the terminal settings saved at open. LineChangeFilter wraps another
 * ModemLines and skips a call that would set a line to the level it is already known to have.
 */
#include "sensor/SerialPortLines.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#endif

SerialPortLines::SerialPortLines(int portNumber, QString deviceName)
    : portNumber_(portNumber), deviceName_(deviceName.isEmpty() ? deviceNameFor(portNumber) : deviceName) {}

QString SerialPortLines::deviceNameFor(int portNumber) {
  // Only ports 1..3 have a default; port 2 becomes COM2 or /dev/ttyS1. Any other number gives an
  // empty name, and open then throws "no such device".
  if (portNumber < 1 || portNumber > 3) return {};
#ifdef Q_OS_WIN
  return QStringLiteral("COM%1").arg(portNumber);
#else
  return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

#ifdef Q_OS_LINUX

struct SerialPortLines::SavedSettings {
  termios settings;
};

namespace {

// A device path that is not there is an unplugged adapter, not a missing file.
QString portReason(int error) {
  // ENOENT here means an unplugged adapter; ENOTTY means the path is not a terminal.
  if (error == ENOENT) return readfailure::NoSuchDevice;
  if (error == ENOTTY) return QStringLiteral("not a serial port");
  return readfailure::fromErrno(error);
}

[[noreturn]] void fail(const QString& device, int error) {
  throw PortError(device.toStdString() + ": " + std::strerror(error), portReason(error));
}

void modemIoctl(int fd, unsigned long request, int* bits) {
  if (::ioctl(fd, request, bits) == -1) {
    const int error = errno;
    throw PortError(std::strerror(error), portReason(error));
  }
}

}  // namespace

SerialPortLines::~SerialPortLines() { close(); }

void SerialPortLines::open() {
  if (deviceName_.isEmpty())
    throw PortError("there is no serial port " + std::to_string(portNumber_), readfailure::NoSuchDevice);
  if (fd_ >= 0) throw PortError("the serial port is already open");
  const int fd =
      ::open(QFile::encodeName(deviceName_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail(deviceName_, errno);
  // Every failure after the open closes the descriptor before throwing, so a refused open leaves
  // nothing held.
  auto refuse = [&](int error) {
    ::close(fd);
    fail(deviceName_, error);
  };
  // One holder at a time drives the lines, in this program or another.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) refuse(errno == EWOULDBLOCK ? EBUSY : errno);
  auto saved = std::make_unique<SavedSettings>();
  // The settings as found are kept, so close can restore them.
  if (::tcgetattr(fd, &saved->settings) != 0) refuse(errno);
  termios raw = saved->settings;
  ::cfmakeraw(&raw);
  // CLOCAL ignores the modem status lines for the port's own use, and CREAD enables the receiver.
  raw.c_cflag |= CLOCAL | CREAD;
  // RTS carries the bus clock, so the driver must never drive it for flow control.
  raw.c_cflag &= ~CRTSCTS;
  // Software flow control is off too, so nothing the port receives can pause it.
  raw.c_iflag &= ~(IXON | IXOFF | IXANY);
  // Reads return at once with whatever is there.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::cfsetspeed(&raw, B9600);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) refuse(errno);
  ::ioctl(fd, TIOCEXCL);  // other opens of the device are refused while held
  fd_ = fd;
  saved_ = std::move(saved);
}

void SerialPortLines::close() {
  // Closing a closed port does nothing, so the destructor can always call it.
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  if (saved_) ::tcsetattr(fd_, TCSANOW, &saved_->settings);
  ::close(fd_);
  fd_ = -1;
  saved_.reset();
}

bool SerialPortLines::isOpen() const { return fd_ >= 0; }

void SerialPortLines::requireOpen() const {
  if (fd_ < 0) throw PortError("the serial port is not open");
}

void SerialPortLines::setDtr(bool high) {
  requireOpen();
  int bits = TIOCM_DTR;
  // TIOCMBIS sets and TIOCMBIC clears just the bits given, leaving every other line as it was.
  modemIoctl(fd_, high ? TIOCMBIS : TIOCMBIC, &bits);
}

void SerialPortLines::setRts(bool high) {
  requireOpen();
  int bits = TIOCM_RTS;
  modemIoctl(fd_, high ? TIOCMBIS : TIOCMBIC, &bits);
}

bool SerialPortLines::cts() {
  requireOpen();
  int status = 0;
  modemIoctl(fd_, TIOCMGET, &status);
  return (status & TIOCM_CTS) != 0;
}

#else

SerialPortLines::~SerialPortLines() = default;

void SerialPortLines::open() {
  if (deviceName_.isEmpty())
    throw PortError("there is no serial port " + std::to_string(portNumber_), readfailure::NoSuchDevice);
  if (serial_.isOpen()) throw PortError("the serial port is already open");
  serial_.setPortName(deviceName_);
  // RTS carries the bus clock, so the driver must never drive it for flow control.
  serial_.setFlowControl(QSerialPort::NoFlowControl);
  if (!serial_.open(QIODevice::ReadWrite)) {
    const QSerialPort::SerialPortError error = serial_.error();
    throw PortError(QStringLiteral("%1: %2").arg(deviceName_, serial_.errorString()).toStdString(),
                    error == QSerialPort::DeviceNotFoundError ? readfailure::NoSuchDevice
                    : error == QSerialPort::PermissionError ? readfailure::PermissionDenied
                                                            : readfailure::BusError);
  }
}

void SerialPortLines::close() { serial_.close(); }

bool SerialPortLines::isOpen() const { return serial_.isOpen(); }

void SerialPortLines::requireOpen() const {
  if (!serial_.isOpen()) throw PortError("the serial port is not open");
}

void SerialPortLines::setDtr(bool high) {
  requireOpen();
  if (!serial_.setDataTerminalReady(high)) throw PortError(serial_.errorString().toStdString());
}

void SerialPortLines::setRts(bool high) {
  requireOpen();
  if (!serial_.setRequestToSend(high)) throw PortError(serial_.errorString().toStdString());
}

bool SerialPortLines::cts() {
  requireOpen();
  // An error left from an earlier call is cleared, so only this read of the pins can raise one.
  serial_.clearError();
  const QSerialPort::PinoutSignals pins = serial_.pinoutSignals();
  if (serial_.error() != QSerialPort::NoError) throw PortError(serial_.errorString().toStdString());
  return pins.testFlag(QSerialPort::ClearToSendSignal);
}

#endif

LineChangeFilter::LineChangeFilter(std::unique_ptr<ModemLines> inner) : inner_(std::move(inner)) {}

void LineChangeFilter::open() {
  // After an open the lines' levels are unknown, so the first call for each line always goes
  // through.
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
  // An empty optional never equals a bool, so an unknown level never skips the call.
  if (dtr_ == high) return;
  // The level is forgotten before the call, so when the call throws, the next request is not
  // wrongly skipped.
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
