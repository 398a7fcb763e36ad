#include "sensor/Ds1621.h"

#include <cmath>

#include "sensor/Ds1621Bus.h"
#include "sensor/ModemLines.h"

std::optional<double> highResolutionCelsius(int tempMsb, int countRemain, int countPerC) {
  // A float division by zero would quietly give infinity, so the slope is checked first.
  if (countPerC == 0) return std::nullopt;
  const double scaled = ((tempMsb * 256.0) / 128.0 * 5.0) / 10.0;
  if (!std::isfinite(scaled)) return std::nullopt;
  int32_t tempRead = static_cast<int32_t>(std::nearbyint(scaled));
  if (tempMsb >= 128) tempRead -= 256;
  const double result =
      (tempRead - 0.25) + static_cast<double>(countPerC - countRemain) / static_cast<double>(countPerC);
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

bool startDs1621(Ds1621Bus& bus) {
  const Ds1621Write start[] = {{ds1621::AccessConfig, ds1621::OneShotActiveHigh},
                               {ds1621::StartConvertT, {}}};
  // The whole sequence runs even for a chip that did not answer, so the bus
  // always ends idle; the answer decides only the result.
  return bus.write(start);
}

SensorResult finishDs1621(Ds1621Bus& bus, bool chipAnswered) {
  try {
    Ds1621Read registers[] = {{ds1621::ReadTemperature, 2}, {ds1621::ReadCounter, 1}, {ds1621::ReadSlope, 1}};
    bus.read(registers);
    if (!chipAnswered) return SensorResult::failed(readfailure::BusError);
    const auto celsius =
        highResolutionCelsius(registers[0].bytes[0], registers[1].bytes[0], registers[2].bytes[0]);
    return celsius ? SensorResult::of(*celsius) : SensorResult::failed(readfailure::BusError);
  } catch (const PortError& e) {
    return SensorResult::failed(e.reason());
  } catch (...) {
    return SensorResult::failed(readfailure::BusError);
  }
}

SensorResult readDs1621(Ds1621Bus& bus, const ConversionWait& waitForConversion) {
  try {
    const bool chipAnswered = startDs1621(bus);
    waitForConversion();
    return finishDs1621(bus, chipAnswered);
  } catch (const PortError& e) {
    return SensorResult::failed(e.reason());
  } catch (...) {
    return SensorResult::failed(readfailure::BusError);
  }
}
