/*
 * Runs the DS1621's transactions over the bit-banged bus. ModemLinesDs1621Bus turns each requested
 * write or register read into start, address, command and stop sequences on an Iic. The free
 * functions open the port, build that adapter and pass it to readDs1621, or to startDs1621 and
 * finishDs1621 around the conversion wait. A PortError becomes a failed result with its own
 * reason; any other exception becomes a bus error.
 */
#include "sensor/ReadTemperature.h"

#include <limits>

namespace {

// The DS1621's transactions clocked out bit by bit over the modem lines.
class ModemLinesDs1621Bus final : public Ds1621Bus {
 public:
  // `address` is added to both base address bytes; callers pass it already doubled, so 3 becomes 6
  // and leaves the lowest bit for read or write.
  ModemLinesDs1621Bus(Iic& bus, int32_t address)
      : bus_(bus), write_(ds1621::WriteAddress + address), read_(ds1621::ReadAddress + address) {}

  bool write(std::span<const Ds1621Write> writes) override {
    // The leading stop returns the bus to idle whatever the previous transaction left on it.
    bus_.IicStop();
    bool answered = false;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      bus_.IicStart();
      // A DS1621 always pulls the acknowledge of its address low; a bus with
      // no chip on it reads every bit as 1 and would pass for -1.25 °C.
      const bool acknowledged = writeByte(write_) == 0;
      // Only the acknowledge of the first address byte decides whether the chip answered.
      if (i == 0) answered = acknowledged;
      writeByte(writes[i].command);
      if (writes[i].data) writeByte(*writes[i].data);
    }
    bus_.IicStop();
    return answered;
  }

  void read(std::span<Ds1621Read> reads) override {
    for (Ds1621Read& r : reads) {
      bus_.IicStart();
      writeByte(write_);
      writeByte(r.command);
      // A repeated start followed by the read address changes direction without letting go of the
      // bus.
      bus_.IicStart();
      writeByte(read_);
      for (int i = 0; i < r.count; ++i) {
        // Every byte except the last is acknowledged; with count 2 the acks are 1 then 0, so the
        // chip stops after the second byte.
        int16_t ack = i + 1 < r.count ? 1 : 0;
        r.bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(bus_.IicReadByte(ack));
      }
      bus_.IicStop();
    }
  }

 private:
  int16_t writeByte(int32_t value) { return bus_.IicWriteByte(value); }

  Iic& bus_;
  const int32_t write_;
  const int32_t read_;
};

}  // namespace

SensorResult ReadTemperature(Iic& bus, ModemLines& port, int16_t& address, bool& PortUsed,
                             const ConversionWait& waitForConversion) {
  // Addresses whose doubled value would not fit in int16_t fail before the port is touched.
  if (address > std::numeric_limits<int16_t>::max() / 2 || address < std::numeric_limits<int16_t>::min() / 2)
    return SensorResult::failed(readfailure::BusError);
  address = static_cast<int16_t>(address * 2);
  try {
    PortUsed = true;
    bus.IicOpen(port);
    ModemLinesDs1621Bus lines(bus, address);
    return readDs1621(lines, waitForConversion);
  } catch (const PortError& e) {
    return SensorResult::failed(e.reason());
  } catch (...) {
    return SensorResult::failed(readfailure::BusError);
  }
}

std::optional<SensorResult> startReadTemperature(Iic& bus, ModemLines& port, bool& chipAnswered) {
  try {
    bus.IicOpen(port);
    ModemLinesDs1621Bus lines(bus, 0);
    chipAnswered = startDs1621(lines);
    return std::nullopt;
  } catch (const PortError& e) {
    return SensorResult::failed(e.reason());
  } catch (...) {
    return SensorResult::failed(readfailure::BusError);
  }
}

SensorResult finishReadTemperature(Iic& bus, bool chipAnswered) {
  ModemLinesDs1621Bus lines(bus, 0);
  return finishDs1621(lines, chipAnswered);
}
