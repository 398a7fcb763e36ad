/*
 * Tests Iic against RecordingLines, which logs each port operation as a token: D0/D1 for DTR
 * (SDA), R0/R1 for RTS (SCL), C for a CTS read, plus open and close. Compound bus steps are
 * compared with the sequences built in the transcript helpers, so a change in line order shows up
 * as a changed string. Scripted CTS levels in RecordingLines supply the bits that IicReadByte and
 * IicWriteByte read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "sensor/BusTranscript.h"
#include "sensor/Iic.h"
#include "sensor/RecordingLines.h"

namespace {

struct OpenBus {
  RecordingLines lines;
  Iic bus;
  OpenBus() {
    bus.IicOpen(lines);
    // The tokens from opening are cleared, so each case sees only those of its own operation.
    lines.clear();
  }
};

using transcript::bits;
using transcript::ReadBit;
using transcript::repeat;

}  // namespace

TEST(Iic, EachOperationWritesExactlyItsLineSequence) {
  const struct {
    const char* name;
    std::function<void(Iic&)> run;
    std::string expected;
  } cases[] = {
      {"SdaRelease", [](Iic& b) { b.SdaRelease(); }, "D1"},
      {"SdaHigh", [](Iic& b) { b.SdaHigh(); }, "D1"},
      {"SdaLow", [](Iic& b) { b.SdaLow(); }, "D0"},
      {"SclHigh", [](Iic& b) { b.SclHigh(); }, "R1"},
      {"SclLow", [](Iic& b) { b.SclLow(); }, "R0"},
      {"SdaIn", [](Iic& b) { b.SdaIn(); }, "C"},
      {"BusDelay", [](Iic& b) { b.BusDelay(); }, ""},
      {"IicStart", [](Iic& b) { b.IicStart(); }, "D1 D1 R1 D0"},
      {"IicStop", [](Iic& b) { b.IicStop(); }, "D1 D0 R1 D1"},
      {"IicSendOne", [](Iic& b) { b.IicSendOne(); }, "R0 D1 D1 R1 R0"},
      {"IicSendZero", [](Iic& b) { b.IicSendZero(); }, "R0 D1 D0 R1 R0"},
      {"IicReadBit", [](Iic& b) { b.IicReadBit(); }, ReadBit},
      {"IicWriteByte 0xA5",
       [](Iic& b) {
         int32_t v = 0xA5;
         // IicWriteByte changes its argument, so it needs a named variable rather than a literal.
         b.IicWriteByte(v);
       },
       bits("10100101") + " " + ReadBit},
      {"IicWriteByte 0x90",
       [](Iic& b) {
         int32_t v = 0x90;
         b.IicWriteByte(v);
       },
       bits("10010000") + " " + ReadBit},
      {"IicReadByte ack",
       [](Iic& b) {
         int16_t ack = 1;
         // An ack of 1 sends the bit 0 (acknowledge); an ack of 0 sends the bit 1.
         b.IicReadByte(ack);
       },
       repeat(ReadBit, 8) + " " + bits("0")},
      {"IicReadByte no ack",
       [](Iic& b) {
         int16_t ack = 0;
         b.IicReadByte(ack);
       },
       repeat(ReadBit, 8) + " " + bits("1")},
      {"IicClose", [](Iic& b) { b.IicClose(); }, "close"},
  };
  for (const auto& c : cases) {
    // A fresh, open bus for every case.
    OpenBus f;
    c.run(f.bus);
    EXPECT_EQ(f.lines.joined(), c.expected) << c.name;
  }
}

TEST(Iic, OpenRaisesTheClockThenDataOnlyWhenThePortIsClosed) {
  RecordingLines first;
  RecordingLines second;
  Iic bus;
  EXPECT_EQ(bus.IicOpen(first), 0);
  // Opening a closed port raises SCL first and then SDA.
  EXPECT_EQ(first.joined(), "open R1 D1");
  EXPECT_EQ(bus.BusPort(), &first);

  // Already open: the lines are left alone, but the bus now uses this port.
  second.open();
  // The test opens this port itself, so IicOpen writes nothing to it but still makes it the bus's
  // port.
  second.clear();
  bus.IicOpen(second);
  EXPECT_EQ(second.joined(), "");
  EXPECT_EQ(bus.BusPort(), &second);
  bus.IicStart();
  EXPECT_EQ(second.joined(), "D1 D1 R1 D0");

  // Closing the remembered port, twice: the second finds it closed already.
  bus.IicClose();
  // The close goes to the remembered port and happens only once; the first port is never closed.
  bus.IicClose();
  EXPECT_EQ(second.count("close"), 1);
  EXPECT_EQ(first.count("close"), 0);
}

TEST(Iic, UseBeforeAnyOpenIsAPortError) {
  Iic bus;
  // With no port ever opened there is nothing to act on, so both calls throw.
  EXPECT_THROW(bus.IicStart(), PortError);
  EXPECT_THROW(bus.IicClose(), PortError);
}

TEST(Iic, WriteByteMultipliesTheCallersValueAndReturnsTheAcknowledge) {
  OpenBus f;
  int32_t value = 0x90;
  f.lines.ctsLevel = false;
  EXPECT_EQ(f.bus.IicWriteByte(value), 0);
  // The value is shifted left by 8: 0x90 becomes 0x9000 and 255 becomes 65280; CTS low reads as
  // acknowledge (0), CTS high as none (-1).
  EXPECT_EQ(value, 0x90 * 256);

  value = 255;
  f.lines.ctsLevel = true;
  EXPECT_EQ(f.bus.IicWriteByte(value), -1);
  EXPECT_EQ(value, 65280);

  // A value whose shifting leaves 32 bits raises an overflow instead of wrapping.
  value = 0x00800000;
  // 0x00800000 times 256 is 0x80000000, which does not fit a signed 32-bit value.
  EXPECT_THROW(f.bus.IicWriteByte(value), std::overflow_error);
}

TEST(Iic, ReadByteTakesBitsMostSignificantFirst) {
  const struct {
    std::deque<bool> cts;
    bool rest;
    int16_t expected;
  } cases[] = {
      {{}, false, 0},  // nothing drives CTS high: every bit 0
      {{}, true, 255},
      {{true, false, true, true, false, false, true, false}, false, 0xB2},
      {{false, false, false, false, false, false, false, true}, false, 1},
  };
  for (const auto& c : cases) {
    OpenBus f;
    // The script is used up one read at a time, first entry as the most significant bit, and then
    // ctsLevel fills the rest; for example 1,0,1,1,0,0,1,0 gives 0xB2.
    f.lines.ctsScript = c.cts;
    f.lines.ctsLevel = c.rest;
    int16_t ack = 0;
    EXPECT_EQ(f.bus.IicReadByte(ack), c.expected);
    // Exactly eight CTS reads, whatever the bits are.
    EXPECT_EQ(f.lines.count("C"), 8);
  }
}

TEST(Iic, BitReadsGiveMinusOneForHighAndZeroForLow) {
  OpenBus f;
  f.lines.ctsScript = {true, false};
  // A high bit reads as -1 and a low bit as 0.
  EXPECT_EQ(f.bus.IicReadBit(), -1);
  EXPECT_EQ(f.bus.IicReadBit(), 0);
}
