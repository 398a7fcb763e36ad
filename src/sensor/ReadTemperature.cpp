#include "sensor/ReadTemperature.h"

#include <limits>

namespace {

int16_t writeByte(Iic& bus, int32_t value) { return bus.IicWriteByte(value); }

// The counter and slope registers are clocked in bit by bit, with no acknowledge of their own.
int readEightBits(Iic& bus) {
  int result = 0;
  for (int i = 0; i < 8; ++i) result = result * 2 + (bus.IicReadBit() != 0 ? 1 : 0);
  return result;
}

}  // namespace

double ReadTemperature(Iic& bus, ModemLines& port, int16_t& address, bool& PortUsed,
                       const ConversionWait& waitForConversion) {
  if (address > std::numeric_limits<int16_t>::max() / 2 || address < std::numeric_limits<int16_t>::min() / 2)
    return NoReading;
  address = static_cast<int16_t>(address * 2);
  try {
    PortUsed = true;
    bus.IicOpen(port);
    const int32_t w = ds1621::WriteAddress + address;
    const int32_t r = ds1621::ReadAddress + address;

    bus.IicStop();
    bus.IicStart();
    // A DS1621 always pulls the acknowledge of its address low; a bus with no
    // chip on it reads every bit as 1 and would pass for -1.25 °C.
    const bool chipAnswered = writeByte(bus, w) == 0;
    writeByte(bus, ds1621::AccessConfig);
    writeByte(bus, ds1621::OneShotActiveHigh);

    bus.IicStart();
    writeByte(bus, w);
    writeByte(bus, ds1621::StartConvertT);
    bus.IicStop();

    waitForConversion();

    bus.IicStart();
    writeByte(bus, w);
    writeByte(bus, ds1621::ReadTemperature);
    bus.IicStart();
    writeByte(bus, r);
    int16_t ack = 1;
    const int tempMsb = bus.IicReadByte(ack);
    ack = 0;
    bus.IicReadByte(ack);

    bus.IicStop();
    bus.IicStart();
    writeByte(bus, w);
    writeByte(bus, ds1621::ReadCounter);
    bus.IicStart();
    writeByte(bus, r);
    const int countRemain = readEightBits(bus);
    bus.IicSendOne();
    bus.IicStop();

    bus.IicStart();
    writeByte(bus, w);
    writeByte(bus, ds1621::ReadSlope);
    bus.IicStart();
    writeByte(bus, r);
    const int countPerC = readEightBits(bus);
    bus.IicSendOne();
    bus.IicStop();

    if (!chipAnswered) return NoReading;
    return highResolutionCelsius(tempMsb, countRemain, countPerC);
  } catch (...) {
    return NoReading;
  }
}
