#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "sensor/SensorResult.h"

// Waits for the chip's temperature conversion; called between Start Convert T
// and Read Temperature. It may throw to abandon the reading.
using ConversionWait = std::function<void()>;

// One command to the chip, with its data byte when it takes one.
struct Ds1621Write {
  uint8_t command = 0;
  std::optional<uint8_t> data;
};

// One register read: the command, then `count` bytes back (1 or 2).
struct Ds1621Read {
  uint8_t command = 0;
  int count = 1;
  std::array<uint8_t, 2> bytes{};
};

// The transactions a DS1621 reading needs, carried by some bus: the serial
// port's modem lines bit by bit, or the kernel's i2c-dev in whole messages.
// Errors are thrown; the read-out turns them into a failed result.
class Ds1621Bus {
 public:
  virtual ~Ds1621Bus() = default;
  // The writes in turn, a repeated start between them and a stop after the
  // last. True when the chip acknowledged its address.
  virtual bool write(std::span<const Ds1621Write> writes) = 0;
  // Each read: the command, a repeated start, the bytes (all but the last
  // acknowledged), then a stop.
  virtual void read(std::span<Ds1621Read> reads) = 0;
};

// One complete high-resolution reading over `bus`: one-shot configuration and
// Start Convert T, the conversion wait, then the temperature, counter and
// slope registers. A "bus error" when the chip did not answer or a transfer
// failed; a PortError's own reason when the port failed.
SensorResult readDs1621(Ds1621Bus& bus, const ConversionWait& waitForConversion);

// The same in two steps around the conversion wait. The first sends the
// configuration and Start Convert T and says whether the chip answered; it
// throws as the bus does. The second reads the registers and gives the result.
bool startDs1621(Ds1621Bus& bus);
SensorResult finishDs1621(Ds1621Bus& bus, bool chipAnswered);
