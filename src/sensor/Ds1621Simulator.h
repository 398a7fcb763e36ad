#pragma once

#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sensor/ModemLines.h"

// A DS1621 on the two-wire bus, seen through the modem-control lines: it
// follows DTR (SDA out) and RTS (SCL), decodes start, repeated start, stop,
// address, command and data bytes, acknowledges and answers on CTS. SDA is
// wired to both DTR and CTS, so CTS is low whenever either side pulls SDA low.
// Every protocol violation it sees is recorded.
class Ds1621Simulator final : public ModemLines {
 public:
  enum class Mode {
    Device,           // a chip answers on the bus
    NoDeviceCtsLow,   // nothing attached, CTS stuck low
    NoDeviceCtsHigh,  // nothing attached, CTS stuck high
  };
  using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;
  using TemperatureSource = std::function<double()>;

  // Raw register contents, for readings the temperature model cannot produce.
  struct Registers {
    uint8_t tempMsb = 0;
    uint8_t tempLsb = 0;
    uint8_t countRemain = 0;
    uint8_t countPerC = 0;
  };

  explicit Ds1621Simulator(int portNumber = 1,
                           std::chrono::milliseconds conversionTime = std::chrono::milliseconds(1000),
                           MonotonicClock clock = &std::chrono::steady_clock::now);

  void setMode(Mode mode) { mode_ = mode; }
  // The temperature the next conversion measures (clamped to the chip's -55..125 °C).
  void setTemperature(double celsius);
  void setTemperatureSource(TemperatureSource source) { source_ = std::move(source); }
  // Counts per degree that the slope register reports (the chip's oscillator ratio).
  void setCountPerC(uint8_t counts) { countPerC_ = counts; }
  // Makes the next conversions yield exactly these register bytes.
  void setRawRegisters(std::optional<Registers> registers) { raw_ = registers; }

  // The register bytes a conversion at `celsius` leaves with `countPerC` counts per degree.
  static Registers registersFor(double celsius, uint8_t countPerC);

  // What a conversion started now would measure.
  double temperatureNow() const { return source_ ? source_() : 21.0; }

  const QStringList& violations() const { return violations_; }
  uint8_t config() const { return config_; }
  int conversionsStarted() const { return conversionsStarted_; }

  void open() override;
  void close() override;
  bool isOpen() const override { return open_; }
  void setDtr(bool high) override;
  void setRts(bool high) override;
  bool cts() override;
  int portNumber() const override { return portNumber_; }

 private:
  enum class Phase { Idle, Address, Write, Read, Ignore };

  bool sda() const { return dtr_ && !chipLow_; }
  void requireOpen() const;
  void updateConversion();
  void violation(const QString& what);
  void onStart();
  void onStop();
  void checkByteBoundary(const char* condition);
  void onClockRise();
  void onClockFall();
  void byteReceived(uint8_t byte);
  void commandReceived(uint8_t command);
  void dataReceived(uint8_t data);
  void checkConversionDone(uint8_t command);
  std::vector<uint8_t> readableBytes();
  void loadNextReadByte();

  int portNumber_;
  std::chrono::milliseconds conversionTime_;
  MonotonicClock clock_;
  Mode mode_ = Mode::Device;
  TemperatureSource source_;
  uint8_t countPerC_ = 16;
  std::optional<Registers> raw_;

  bool open_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  bool chipLow_ = false;

  // Bus decoder.
  Phase phase_ = Phase::Idle;
  Phase afterAck_ = Phase::Idle;
  int bits_ = 0;
  bool ackClock_ = false;
  bool ackThis_ = false;
  bool masterAcked_ = false;
  uint8_t shift_ = 0;
  bool expectCommand_ = false;
  int command_ = -1;
  int dataIndex_ = 0;
  std::vector<uint8_t> out_;
  size_t outIndex_ = 0;
  uint8_t outByte_ = 0xFF;

  // Chip registers.
  uint8_t config_ = 0x80;
  uint8_t th_[2] = {0x0F, 0x00};
  uint8_t tl_[2] = {0x0A, 0x00};
  Registers latched_;
  bool converting_ = false;
  bool resultReady_ = false;  // a conversion finished since the last Start Convert T
  std::chrono::steady_clock::time_point conversionStart_;
  int conversionsStarted_ = 0;

  QStringList violations_;
};
