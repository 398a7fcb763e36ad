#pragma once

#include <cstdint>
#include <optional>

// The DS1621 digital thermometer as seen from the two-wire bus.
namespace ds1621 {

// Bus address bytes with the chip's address pins A2..A0 tied low.
constexpr int32_t WriteAddress = 0x90;
constexpr int32_t ReadAddress = 0x91;

// Command bytes.
constexpr int32_t AccessConfig = 0xAC;
constexpr int32_t StartConvertT = 0xEE;
constexpr int32_t StopConvertT = 0x22;
constexpr int32_t ReadTemperature = 0xAA;
constexpr int32_t ReadCounter = 0xA8;
constexpr int32_t ReadSlope = 0xA9;
constexpr int32_t AccessTH = 0xA1;
constexpr int32_t AccessTL = 0xA2;

// Configuration register bits.
constexpr uint8_t ConfigDone = 0x80;
constexpr uint8_t ConfigTHF = 0x40;
constexpr uint8_t ConfigTLF = 0x20;
constexpr uint8_t ConfigNVB = 0x10;
constexpr uint8_t ConfigPOL = 0x02;
constexpr uint8_t Config1Shot = 0x01;

// One-shot conversions, thermostat output active high.
constexpr int32_t OneShotActiveHigh = ConfigPOL | Config1Shot;

}  // namespace ds1621

// The chip's high-resolution temperature from the three register bytes:
// whole degrees from the temperature register's first byte (two's complement),
// refined by the counter and slope registers. Nothing when the slope is 0.
std::optional<double> highResolutionCelsius(int tempMsb, int countRemain, int countPerC);
