#pragma once

#include <cstdint>

#include "sensor/ModemLines.h"

// The two-wire bus driven bit by bit over a serial port's modem-control lines:
// DTR is SDA out, RTS is SCL, CTS is SDA in. Each instance remembers the port
// of its last IicOpen (BusPort) and is meant to be owned by the one thread
// that talks to the sensor. Operations before any IicOpen throw PortError.
class Iic {
 public:
  // Line primitives: one line write or read each.
  void SdaRelease();
  void SdaHigh();
  void SdaLow();
  void SclHigh();
  void SclLow();
  int16_t SdaIn();  // -1 when CTS is high, 0 when low
  void BusDelay();  // settle-time hook; the port driver's own pace is enough

  // Bus operations.
  int16_t IicOpen(ModemLines& port);  // always 0
  void IicClose();
  void IicStart();
  void IicStop();
  void IicSendOne();
  void IicSendZero();
  int16_t IicReadBit();
  int16_t IicWriteByte(int32_t& value);  // returns the acknowledge bit (0 = acknowledged)
  int16_t IicReadByte(int16_t& ack);     // ack non-zero asks for more bytes

  ModemLines* BusPort() const { return busPort_; }

 private:
  ModemLines& port();

  ModemLines* busPort_ = nullptr;
};
