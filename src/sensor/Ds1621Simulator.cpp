/*
 * Simulates a DS1621 reached through modem-control lines. setDtr and setRts feed a bit-level
 * decoder: an SDA edge while SCL is high becomes a start or stop, each SCL rise samples a bit and
 * each fall moves the chip's own SDA pull and the phase. Whole bytes go through byteReceived to
 * the address, command and data handlers, and reads are served from a byte list taken when the
 * read address arrives. Conversions advance lazily: every line access first calls
 * updateConversion, which checks the injected clock. Protocol mistakes are only recorded; just
 * opening twice or using a closed port throws.
 */
#include "sensor/Ds1621Simulator.h"

#include <algorithm>
#include <cmath>

#include "sensor/Ds1621.h"

namespace {

constexpr uint8_t ChipAddress = 0x90;  // address pins A2..A0 low
constexpr double LowestCelsius = -55.0;
constexpr double HighestCelsius = 125.0;

// Formats the low byte as "0x" and two lowercase hex digits, so an unknown command_ of -1 prints
// as "0xff".
QString hex(int byte) { return QStringLiteral("0x%1").arg(byte & 0xFF, 2, 16, QLatin1Char('0')); }

}  // namespace

Ds1621Simulator::Ds1621Simulator(int portNumber, std::chrono::milliseconds conversionTime,
                                 MonotonicClock clock)
    : portNumber_(portNumber), conversionTime_(conversionTime), clock_(std::move(clock)) {
  // The reading source starts at a constant 21 °C; temperatureNow's own 21.0 applies only if an
  // empty source is set later.
  setTemperature(21.0);
}

void Ds1621Simulator::setTemperature(double celsius) {
  // NaN or infinity leaves the previous source in place.
  if (!std::isfinite(celsius)) return;
  source_ = [celsius] { return celsius; };
}

Ds1621Simulator::Registers Ds1621Simulator::registersFor(double celsius, uint8_t countPerC) {
  if (!std::isfinite(celsius)) celsius = 0.0;
  // NaN becomes 0 °C before clamping, because std::clamp cannot order NaN.
  celsius = std::clamp(celsius, LowestCelsius, HighestCelsius);
  // The reader computes whole - 0.25 + (perC - remain) / perC, so the whole
  // degree is the one that leaves a fraction in [0, 1) after adding 0.25.
  const double whole = std::floor(celsius + 0.25);
  // Worked example at 21.3 °C and 16 counts: whole = floor(21.55) = 21, fraction = 0.55, counted =
  // lround(8.8) = 9, countRemain = 7, and the reader gets 21 - 0.25 + 9/16 = 21.3125.
  const double fraction = celsius - whole + 0.25;
  const long counted = std::lround(fraction * countPerC);
  Registers r;
  // Two's complement byte: whole = -11 is stored as 0xF5, which the reader turns back into -11
  // because it is at least 128.
  r.tempMsb = static_cast<uint8_t>(static_cast<int>(whole) & 0xFF);
  // The half-degree bit is the register's rounding to the nearest half degree.
  r.tempLsb = celsius - whole >= 0.25 ? 0x80 : 0x00;
  // Because fraction is below 1, counted never exceeds countPerC, so the subtraction cannot wrap.
  r.countRemain = static_cast<uint8_t>(countPerC - counted);
  r.countPerC = countPerC;
  return r;
}

void Ds1621Simulator::requireOpen() const {
  if (!open_) throw PortError("simulated port is not open");
}

void Ds1621Simulator::open() {
  if (open_) throw PortError("simulated port is already open");
  open_ = true;
  // Opening a serial port raises DTR and RTS: the bus is idle.
  dtr_ = true;
  rts_ = true;
  chipLow_ = false;
  phase_ = Phase::Idle;
}

// Only the lines and the decoder are reset; configuration, latched registers and a running
// conversion survive a close and reopen.
void Ds1621Simulator::close() {
  open_ = false;
  dtr_ = false;
  rts_ = false;
  chipLow_ = false;
  phase_ = Phase::Idle;
}

void Ds1621Simulator::violation(const QString& what) { violations_.append(what); }

// One latch per call at most: a late poll latches the temperature of that moment. One-shot mode
// stops and sets DONE; continuous mode restarts the timer, so the next latch comes one
// conversionTime later.
void Ds1621Simulator::updateConversion() {
  if (!converting_ || clock_() - conversionStart_ < conversionTime_) return;
  latched_ = raw_ ? *raw_ : registersFor(temperatureNow(), countPerC_);
  resultReady_ = true;
  if (config_ & ds1621::Config1Shot) {
    converting_ = false;
    config_ |= ds1621::ConfigDone;
  } else {
    conversionStart_ = clock_();
  }
}

// sda() is compared before and after, not DTR itself, so while the chip pulls SDA low a DTR change
// is no bus event. With SCL (RTS) high, a falling SDA is a start and a rising one is a stop.
void Ds1621Simulator::setDtr(bool high) {
  requireOpen();
  updateConversion();
  if (mode_ != Mode::Device) {
    dtr_ = high;
    return;
  }
  const bool before = sda();
  dtr_ = high;
  const bool after = sda();
  if (rts_ && before != after) {
    if (after) {
      onStop();
    } else {
      onStart();
    }
  }
}

void Ds1621Simulator::setRts(bool high) {
  requireOpen();
  updateConversion();
  // A repeated level is not an edge; without this, a redundant call would clock an extra bit.
  if (rts_ == high) return;
  rts_ = high;
  if (mode_ != Mode::Device) return;
  if (high) {
    onClockRise();
  } else {
    onClockFall();
  }
}

bool Ds1621Simulator::cts() {
  requireOpen();
  updateConversion();
  switch (mode_) {
    case Mode::NoDeviceCtsLow:
      return false;
    case Mode::NoDeviceCtsHigh:
      return true;
    case Mode::Device:
      break;
  }
  // Wired-AND: CTS reads low when either DTR or the chip pulls SDA low.
  return sda();
}

// A start or stop belongs at a byte boundary: before any bit, or while SCL is
// still high from the first clock of what would have been the next byte.
void Ds1621Simulator::checkByteBoundary(const char* condition) {
  const bool inTransfer = phase_ == Phase::Address || phase_ == Phase::Write || phase_ == Phase::Read;
  // A repeated start after an acknowledged byte raises SCL once (bits_ becomes 1) before SDA
  // falls, so bits_ of 1 is allowed; a start during the acknowledge clock is not.
  if (inTransfer && (ackClock_ || bits_ > 1))
    violation(QStringLiteral("SDA changed while SCL was high in the middle of a byte (%1)").arg(condition));
}

// command_ is kept across a repeated start, so a read addressed after it returns the register of
// the last command written.
void Ds1621Simulator::onStart() {
  checkByteBoundary("start");
  phase_ = Phase::Address;
  bits_ = 0;
  shift_ = 0;
  ackClock_ = false;
  chipLow_ = false;
}

void Ds1621Simulator::onStop() {
  checkByteBoundary("stop");
  phase_ = Phase::Idle;
  bits_ = 0;
  ackClock_ = false;
  chipLow_ = false;
}

// Data bits arrive MSB first; the byte is handled at the eighth rise, so ackThis_ and afterAck_
// are already set when SCL falls into the acknowledge clock.
void Ds1621Simulator::onClockRise() {
  switch (phase_) {
    case Phase::Address:
    case Phase::Write:
      if (ackClock_) return;  // the master samples our acknowledge
      shift_ = static_cast<uint8_t>((shift_ << 1) | (sda() ? 1 : 0));
      if (++bits_ == 8) byteReceived(shift_);
      return;
    case Phase::Read:
      if (ackClock_) {
        // The master acknowledges by holding SDA low on the ninth clock.
        masterAcked_ = !sda();
        return;
      }
      // During the chip's bits the master must leave DTR high, or it fights the chip's output.
      if (!dtr_) violation(QStringLiteral("the master held SDA low while the chip was sending"));
      ++bits_;
      return;
    case Phase::Idle:
    case Phase::Ignore:
      return;
  }
}

// Falls move SDA, which may only change while SCL is low: after bit 8 the chip pulls its
// acknowledge, after the acknowledge it releases and enters afterAck_, and during a read each fall
// presents the next bit, e.g. after three bits the mask 0x80 >> 3 = 0x10.
void Ds1621Simulator::onClockFall() {
  switch (phase_) {
    case Phase::Address:
    case Phase::Write:
      if (!ackClock_) {
        if (bits_ == 8) {
          ackClock_ = true;
          chipLow_ = ackThis_;
        }
        return;
      }
      ackClock_ = false;
      chipLow_ = false;
      bits_ = 0;
      shift_ = 0;
      phase_ = afterAck_;
      if (phase_ == Phase::Read) {
        outIndex_ = 0;
        // Entering Read drives the first byte's MSB before the next rise samples it.
        loadNextReadByte();
      }
      return;
    case Phase::Read:
      if (!ackClock_) {
        if (bits_ == 8) {
          chipLow_ = false;  // the master acknowledges now
          ackClock_ = true;
        } else {
          chipLow_ = !(outByte_ & (0x80 >> bits_));
        }
        return;
      }
      ackClock_ = false;
      bits_ = 0;
      if (masterAcked_) {
        loadNextReadByte();
      } else {
        chipLow_ = false;
        // A missing master acknowledge ends the read; the chip stays silent until the next start
        // or stop.
        phase_ = Phase::Ignore;
      }
      return;
    case Phase::Idle:
    case Phase::Ignore:
      return;
  }
}

// Past the end the chip sends 0xFF, which is SDA released. An empty list was already reported by
// readableBytes, so it is not reported twice.
void Ds1621Simulator::loadNextReadByte() {
  if (outIndex_ < out_.size()) {
    outByte_ = out_[outIndex_];
  } else {
    if (!out_.empty())
      violation(QStringLiteral("read past the end of the register of command %1").arg(hex(command_)));
    outByte_ = 0xFF;
  }
  ++outIndex_;
  chipLow_ = !(outByte_ & 0x80);
}

void Ds1621Simulator::byteReceived(uint8_t byte) {
  if (phase_ == Phase::Address) {
    // The R/W bit is masked, so 0x90 writes and 0x91 reads; any other address goes unacknowledged
    // into Ignore.
    ackThis_ = (byte & 0xFE) == ChipAddress;
    if (!ackThis_) {
      afterAck_ = Phase::Ignore;
    } else if (byte & 0x01) {
      afterAck_ = Phase::Read;
      // The reply bytes are taken when the read address arrives, so a conversion latching during
      // the read does not change them.
      out_ = readableBytes();
    } else {
      afterAck_ = Phase::Write;
      expectCommand_ = true;
    }
    return;
  }
  if (expectCommand_) {
    expectCommand_ = false;
    commandReceived(byte);
  } else {
    dataReceived(byte);
  }
}

void Ds1621Simulator::checkConversionDone(uint8_t command) {
  // resultReady_ starts false, so reading before any conversion has finished is flagged too.
  if (!resultReady_)
    violation(QStringLiteral("command %1 read the temperature before the conversion had finished")
                  .arg(hex(command)));
}

void Ds1621Simulator::commandReceived(uint8_t command) {
  ackThis_ = true;
  afterAck_ = Phase::Write;
  dataIndex_ = 0;
  switch (command) {
    case ds1621::AccessConfig:
    case ds1621::AccessTH:
    case ds1621::AccessTL:
      command_ = command;
      return;
    case ds1621::StartConvertT:
      command_ = command;
      ++conversionsStarted_;
      converting_ = true;
      resultReady_ = false;
      conversionStart_ = clock_();
      config_ &= ~ds1621::ConfigDone;
      return;
    case ds1621::StopConvertT:
      command_ = command;
      converting_ = false;
      return;
    case ds1621::ReadTemperature:
    case ds1621::ReadCounter:
    case ds1621::ReadSlope:
      command_ = command;
      checkConversionDone(command);
      return;
    default:
      violation(QStringLiteral("unknown command %1").arg(hex(command)));
      // With command_ at -1, a following read finds nothing readable and is reported again.
      command_ = -1;
      ackThis_ = false;
      afterAck_ = Phase::Ignore;
      return;
  }
}

void Ds1621Simulator::dataReceived(uint8_t data) {
  ackThis_ = true;
  afterAck_ = Phase::Write;
  // dataIndex_ counts data bytes since the command: configuration takes one, TH and TL take two.
  const int index = dataIndex_++;
  if (command_ == ds1621::AccessConfig && index == 0) {
    // DONE and NVB are read-only; the flags, POL and 1SHOT are written.
    constexpr uint8_t writable =
        ds1621::ConfigTHF | ds1621::ConfigTLF | ds1621::ConfigPOL | ds1621::Config1Shot;
    // Example: config_ 0x80 with data 0x03 becomes 0x83, keeping DONE.
    config_ = static_cast<uint8_t>((config_ & ~writable) | (data & writable));
    return;
  }
  if ((command_ == ds1621::AccessTH || command_ == ds1621::AccessTL) && index < 2) {
    (command_ == ds1621::AccessTH ? th_ : tl_)[index] = index == 0 ? data : (data & 0x80);
    return;
  }
  violation(QStringLiteral("unexpected data byte %1 after command %2").arg(hex(data), hex(command_)));
  ackThis_ = false;
  afterAck_ = Phase::Ignore;
}

std::vector<uint8_t> Ds1621Simulator::readableBytes() {
  switch (command_) {
    case ds1621::AccessConfig:
      return {config_};
    case ds1621::AccessTH:
      return {th_[0], th_[1]};
    case ds1621::AccessTL:
      return {tl_[0], tl_[1]};
    case ds1621::ReadTemperature:
      return {latched_.tempMsb, latched_.tempLsb};
    case ds1621::ReadCounter:
      return {latched_.countRemain};
    case ds1621::ReadSlope:
      return {latched_.countPerC};
    default:
      // Reached after Start or Stop Convert T, an unknown command, or no command since power-up.
      violation(QStringLiteral("read with no readable command before it"));
      return {};
  }
}
