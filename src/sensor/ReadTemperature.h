#pragma once

#include <cstdint>
#include <optional>

#include "sensor/Ds1621.h"
#include "sensor/Ds1621Bus.h"
#include "sensor/Iic.h"
#include "sensor/ModemLines.h"

// One complete high-resolution reading of the DS1621 on `port`, in °C, or
// why there is none. Doubles `address` in place (0 stays 0) and sets
// PortUsed. A chip that does not acknowledge its first address byte counts as
// absent: the bus sequence still runs to the end, and the result is a "bus error".
// The port is left open either way.
SensorResult ReadTemperature(Iic& bus, ModemLines& port, int16_t& address, bool& PortUsed,
                             const ConversionWait& waitForConversion);

// The same for address 0 in two steps around the conversion wait: the first
// opens the port and starts the conversion, giving a result only when it
// failed; the second reads the registers. The port is left open either way.
std::optional<SensorResult> startReadTemperature(Iic& bus, ModemLines& port, bool& chipAnswered);
SensorResult finishReadTemperature(Iic& bus, bool chipAnswered);
