/*
 * Drives the two-wire bus by setting DTR (SDA) and RTS (SCL) and sampling CTS, and builds start,
 * stop, bit and byte operations from those line writes. Every primitive reaches the lines through
 * port(), so IicOpen must come first or each call throws PortError.
 */
#include "sensor/Iic.h"

#include <limits>
#include <stdexcept>

ModemLines& Iic::port() {
  if (busPort_ == nullptr) throw PortError("the bus has no port yet");
  return *busPort_;
}

void Iic::SdaRelease() { port().setDtr(true); }

void Iic::SdaHigh() {
  port().setDtr(true);
  BusDelay();
}

void Iic::SdaLow() {
  port().setDtr(false);
  BusDelay();
}

void Iic::SclHigh() {
  port().setRts(true);
  BusDelay();
}

void Iic::SclLow() {
  port().setRts(false);
  BusDelay();
}

int16_t Iic::SdaIn() { return port().cts() ? -1 : 0; }

void Iic::BusDelay() {}

int16_t Iic::IicOpen(ModemLines& port) {
  busPort_ = &port;
  // Only a closed port is opened and set up, so an open port keeps its line levels; a newly opened
  // port starts with both lines high, the bus's idle state.
  if (!port.isOpen()) {
    port.open();
    port.setRts(true);
    port.setDtr(true);
  }
  return 0;
}

void Iic::IicClose() {
  if (port().isOpen()) port().close();
}

// Start condition: SDA falls while SCL is high.
void Iic::IicStart() {
  SdaRelease();
  SdaHigh();
  SclHigh();
  SdaLow();
}

// Stop condition: SDA rises while SCL is high.
void Iic::IicStop() {
  SdaRelease();
  SdaLow();
  SclHigh();
  SdaHigh();
}

void Iic::IicSendOne() {
  SclLow();
  SdaRelease();
  SdaHigh();
  SclHigh();
  SclLow();
}

void Iic::IicSendZero() {
  SclLow();
  SdaRelease();
  SdaLow();
  SclHigh();
  SclLow();
}

int16_t Iic::IicReadBit() {
  SdaRelease();
  SclLow();
  SclHigh();
  const int16_t sample = SdaIn();
  SclLow();
  return sample;
}

// Sends bit 7 first and doubles `value` in place after each bit so the next bit reaches 0x80; 0x90
// goes out as 1,0,0,1,0,0,0,0. The ninth clock then reads the acknowledge.
int16_t Iic::IicWriteByte(int32_t& value) {
  for (int i = 0; i < 8; ++i) {
    if (value & 0x80) {
      IicSendOne();
    } else {
      IicSendZero();
    }
    if (value > std::numeric_limits<int32_t>::max() / 2 || value < std::numeric_limits<int32_t>::min() / 2)
      throw std::overflow_error("bus byte value overflowed while shifting");
    value *= 2;
  }
  return IicReadBit();
}

// Bits arrive most significant first; a non-zero `ack` answers with a 0 (acknowledge), zero
// answers with a 1.
int16_t Iic::IicReadByte(int16_t& ack) {
  int16_t result = 0;
  for (int i = 0; i < 8; ++i) {
    result = static_cast<int16_t>(result * 2 + (IicReadBit() != 0 ? 1 : 0));
  }
  if (ack != 0) {
    IicSendZero();
  } else {
    IicSendOne();
  }
  return result;
}
