/*
 * Reads a DS1621 through the Linux i2c-dev interface. I2cDevBus turns each write into one message
 * and each register read into a command message followed by a read message, and sends them all in
 * one I2C_RDWR ioctl, so the adapter puts repeated starts between them and a stop after the last.
 * I2cDs1621Source opens the bus device on first use and checks that it is a plain I²C adapter;
 * begin sends the configuration and Start Convert T, and finish reads the registers. Any failure
 * closes the descriptor, so the next reading opens the bus again. The claim, text, describe, model
 * and make functions register the "i2c:DEVICE[@ADDRESS]" text.
 */
#include "sensor/I2cDevSource.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cerrno>
#include <stdexcept>

#include "sensor/Ds1621.h"
#include "sensor/ModemLines.h"
#include "sensor/SourceKinds.h"

namespace {

// Each reading sends at most three register reads, two messages each.
constexpr std::size_t MaxMessages = 6;

// A chip that does not acknowledge, or a bus that hangs, fails the transfer.
void transfer(int fd, i2c_msg* messages, std::size_t count) {
  i2c_rdwr_ioctl_data data{messages, static_cast<__u32>(count)};
  if (::ioctl(fd, I2C_RDWR, &data) < 0) throw PortError("I2C transfer failed", readfailure::BusError);
}

}  // namespace

bool I2cDevBus::write(std::span<const Ds1621Write> writes) {
  // The checks keep the message and byte arrays in bounds: six writes, or three reads of two
  // messages each.
  if (writes.size() > MaxMessages) throw std::length_error("too many writes");
  std::array<i2c_msg, MaxMessages> messages{};
  std::array<std::array<__u8, 2>, MaxMessages> bytes{};
  for (std::size_t i = 0; i < writes.size(); ++i) {
    // A missing data byte is stored as 0 but given length 1, so it is never sent.
    bytes[i] = {writes[i].command, writes[i].data.value_or(0)};
    messages[i] = {static_cast<__u16>(address_), 0, static_cast<__u16>(writes[i].data ? 2 : 1),
                   bytes[i].data()};
  }
  transfer(fd_, messages.data(), writes.size());
  // The adapter reports a missing acknowledge as a failed transfer.
  return true;
}

void I2cDevBus::read(std::span<Ds1621Read> reads) {
  if (reads.size() * 2 > MaxMessages) throw std::length_error("too many reads");
  std::array<i2c_msg, MaxMessages> messages{};
  // The messages point into these arrays, which must stay alive until the transfer returns.
  std::array<__u8, MaxMessages / 2> commands{};
  for (std::size_t i = 0; i < reads.size(); ++i) {
    commands[i] = reads[i].command;
    messages[2 * i] = {static_cast<__u16>(address_), 0, 1, &commands[i]};
    // Read messages fill each read's bytes in place, 1 or 2 of them.
    messages[2 * i + 1] = {static_cast<__u16>(address_), I2C_M_RD, static_cast<__u16>(reads[i].count),
                           reads[i].bytes.data()};
  }
  transfer(fd_, messages.data(), reads.size() * 2);
}

I2cDs1621Source::I2cDs1621Source(QString device, int address)
    : device_(std::move(device)), address_(address) {}

I2cDs1621Source::~I2cDs1621Source() { close(); }

SensorResult I2cDs1621Source::read(const ConversionWait& waitForConversion) {
  if (auto failed = begin(waitForConversion)) return std::move(*failed);
  try {
    waitForConversion();
  } catch (...) {
    close();
    return SensorResult::failed(readfailure::BusError);
  }
  return finish();
}

std::optional<SensorResult> I2cDs1621Source::begin(const ConversionWait&) {
  if (fd_ < 0) {
    fd_ = ::open(QFile::encodeName(device_).constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
      const int error = errno;
      // No /dev/i2c-N: the bus or its i2c-dev driver is not there.
      return SensorResult::failed(error == ENOENT ? readfailure::NoSuchDevice
                                                  : readfailure::fromErrno(error));
    }
    // Combined messages need a real I²C adapter, not an SMBus-only one.
    unsigned long functions = 0;
    // Combined messages need I2C_FUNC_I2C; an adapter without it cannot send the repeated starts.
    if (::ioctl(fd_, I2C_FUNCS, &functions) < 0 || (functions & I2C_FUNC_I2C) == 0) {
      close();
      return SensorResult::failed(QStringLiteral("not an I²C adapter"));
    }
  }
  try {
    I2cDevBus bus(fd_, address_);
    // chipAnswered_ carries begin's outcome to finish; this bus returns true or throws.
    chipAnswered_ = startDs1621(bus);
    return std::nullopt;
  } catch (const PortError& e) {
    close();
    return SensorResult::failed(e.reason());
  } catch (...) {
    close();
    return SensorResult::failed(readfailure::BusError);
  }
}

SensorResult I2cDs1621Source::finish() {
  // Reached when begin failed or the wait closed the bus.
  if (fd_ < 0) return SensorResult::failed(readfailure::BusError);
  I2cDevBus bus(fd_, address_);
  SensorResult result = finishDs1621(bus, chipAnswered_);
  if (!result.ok()) close();
  return result;
}

void I2cDs1621Source::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

const QString I2cPrefix = QStringLiteral("i2c:");

QString hexAddress(int address) { return QStringLiteral("0x%1").arg(address, 2, 16, QLatin1Char('0')); }

bool claim(const QString& text, SensorSource& source, QString& error) {
  if (!text.startsWith(I2cPrefix)) return false;
  QString rest = text.mid(I2cPrefix.size());
  // The last '@' is used, so a device path containing '@' still parses.
  const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
  if (at >= 0) {
    bool ok = false;
    // Base 0 accepts "0x49", "73" or octal "0111". These are 7-bit addresses: the chip's pins set
    // the low three bits of 0x48.
    source.address = rest.mid(at + 1).toInt(&ok, 0);
    if (!ok || source.address < 0x48 || source.address > 0x4F) {
      error = QStringLiteral("a DS1621's address is 0x48 to 0x4f");
      return true;
    }
    rest = rest.left(at);
  }
  if (rest.isEmpty()) {
    error = QStringLiteral("no I²C bus given, such as i2c:/dev/i2c-1");
    return true;
  }
  source.device = rest;
  return true;
}

QString text(const SensorSource& source) {
  // Address 0x48 is left out, so "i2c:/dev/i2c-1@0x48" prints as "i2c:/dev/i2c-1".
  return I2cPrefix + source.device + (source.address == 0x48 ? QString() : u'@' + hexAddress(source.address));
}

QString describe(const SensorSource& source) {
  return QStringLiteral("DS1621 at %1 on %2").arg(hexAddress(source.address), source.device);
}

QString model(const SensorSource&) { return QStringLiteral("DS1621 thermometer (I²C)"); }

std::unique_ptr<TemperatureSource> make(const SensorSource& source, int, const SourceOptions&) {
  return std::make_unique<I2cDs1621Source>(source.device, source.address);
}

}  // namespace

const SourceKind i2cSourceKind{SensorSource::Kind::I2c, claim, text, describe, model, make};
