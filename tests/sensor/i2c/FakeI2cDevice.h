#pragma once

// A simulated DS1621 behind a fake i2c-dev device, for tests only. The
// library defining these also interposes open, ioctl and close, so the
// program's own i2c-dev code talks to the chip through the real system calls'
// names; every other file and descriptor passes straight to the C library.

#include <cstdint>
#include <string>

// The device path the fake answers for.
inline constexpr const char* FakeI2cPath = "/dev/i2c-ostrela-fake";

struct FakeI2cCounts {
  int opens = 0;
  int closes = 0;
  int transfers = 0;  // I2C_RDWR calls
  int messages = 0;   // messages in them
  int otherIoctls = 0;
};

extern "C" {
// A chip at 0x48 whose registers read as zero, no conversion started, no faults.
void fakeI2cReset();
// The chip's address and the register bytes its next conversion leaves.
void fakeI2cSetChip(int address, uint8_t tempMsb, uint8_t tempLsb, uint8_t countRemain, uint8_t countPerC);
// From the `n`-th transfer on (counted from 1), transfers fail as a broken bus does; 0: never.
void fakeI2cFailTransfersFrom(int n);
// What I2C_FUNCS reports.
void fakeI2cSetFunctions(unsigned long functions);
FakeI2cCounts fakeI2cCounts();
// Every transfer since the reset, one line each: "W48:ac03 W48:ee" (write
// bytes) and "R48:2" (read two bytes).
const char* fakeI2cTranscript();
}
