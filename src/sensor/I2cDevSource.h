#pragma once

#include <QString>
#include <memory>

#include "sensor/Ds1621Bus.h"
#include "sensor/TemperatureSource.h"

// The DS1621's transactions as whole I²C messages through the kernel's
// i2c-dev interface: the writes before the conversion in one I2C_RDWR call,
// the three register reads in another, each message pair joined by a
// repeated start. Throws on any failed call (no chip at the address answers
// with an error).
class I2cDevBus final : public Ds1621Bus {
 public:
  I2cDevBus(int fd, int address) : fd_(fd), address_(address) {}
  bool write(std::span<const Ds1621Write> writes) override;
  void read(std::span<Ds1621Read> reads) override;

 private:
  int fd_;
  int address_;
};

// A DS1621 at `address` (0x48..0x4F) on the I²C bus `device` (/dev/i2c-N).
// The device stays open between readings; a failed reading closes it, so
// the next one opens it afresh.
class I2cDs1621Source final : public TemperatureSource {
 public:
  I2cDs1621Source(QString device, int address);
  ~I2cDs1621Source() override;
  SensorResult read(const ConversionWait& waitForConversion) override;
  void close() override;
  std::optional<SensorResult> begin(const ConversionWait&) override;
  SensorResult finish() override;

 private:
  QString device_;
  int address_;
  int fd_ = -1;
  bool chipAnswered_ = false;
};
