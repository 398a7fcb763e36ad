/*
 * Drives a simulated temperature chip through the Iic bus routines, in the same order of steps a
 * reading uses: start, the write address 0x90 or the read address 0x91, a command, then data
 * bytes. The Chip fixture binds the simulator to a clock that moves only when a test adds to
 * `now`, so whether a conversion has finished depends only on the test. Each test checks what came
 * back over the bus and the simulator's list of recorded protocol violations, which stays empty
 * when the bus was driven correctly.
 */
#include <gtest/gtest.h>

#include "sensor/Ds1621.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/Iic.h"

using namespace std::chrono_literals;

namespace {

struct Chip {
  std::chrono::steady_clock::time_point now{};
  // The simulator reads its time from `now`, so nothing ticks on its own; the tests show a
  // conversion finishing exactly 1000ms after it starts.
  Ds1621Simulator sim{1, 1000ms, [this] { return now; }};
  Iic bus;
  // Opening the bus on the simulator raises its lines before any step of a test runs.
  Chip() { bus.IicOpen(sim); }
  // IicWriteByte shifts the variable it is given, so it gets a local copy; the result is 0 when
  // the chip acknowledged and -1 when it did not.
  int16_t write(int32_t value) { return bus.IicWriteByte(value); }
  int16_t readByte(bool more) {
    // An ack of 1 makes the master acknowledge and ask for another byte; 0 sends the
    // no-acknowledge that ends a read.
    int16_t ack = more ? 1 : 0;
    return bus.IicReadByte(ack);
  }
  // Command, repeated start, read address, then `count` bytes.
  std::vector<int> readRegister(int command, int count) {
    // The second IicStart is a repeated start with no stop before it, so the chip keeps the
    // command it was just given.
    bus.IicStart();
    write(0x90);
    write(command);
    bus.IicStart();
    write(0x91);
    std::vector<int> bytes;
    // Only the last byte is not acknowledged; with count 2, byte 0 gets an acknowledge and byte 1
    // ends the read.
    for (int i = 0; i < count; ++i) bytes.push_back(readByte(i + 1 < count));
    bus.IicStop();
    return bytes;
  }
  void startConversion() {
    // The convert command takes no data byte; a test below shows that writing one is recorded as a
    // violation.
    bus.IicStart();
    write(0x90);
    write(ds1621::StartConvertT);
    bus.IicStop();
  }
  // Joined with "; ", so an empty string means nothing was recorded.
  std::string violations() const { return sim.violations().join("; ").toStdString(); }
};

}  // namespace

// The word is the first byte times 256 plus the second, in two's complement with 0x80 of the low
// byte as the half degree; 300 and -80 read as 125 and -55, the ends of the range.
TEST(Ds1621Simulator, TemperatureRegisterFollowsTheDataSheetFormat) {
  const struct {
    double celsius;
    int word;
  } cases[] = {
      {125, 0x7D00}, {25, 0x1900},  {0.5, 0x0080}, {0, 0x0000},   {-0.5, 0xFF80},
      {-25, 0xE700}, {-55, 0xC900}, {300, 0x7D00}, {-80, 0xC900},
  };
  for (const auto& c : cases) {
    Chip chip;
    chip.sim.setTemperature(c.celsius);
    chip.startConversion();
    // Moving the clock by exactly the conversion time makes the following read legal.
    chip.now += 1000ms;
    const auto bytes = chip.readRegister(ds1621::ReadTemperature, 2);
    EXPECT_EQ(bytes[0] * 256 + bytes[1], c.word) << c.celsius;
    EXPECT_EQ(chip.violations(), "");
  }
}

TEST(Ds1621Simulator, ConfigurationAndThermostatRegistersAreWrittenAndReadBack) {
  Chip chip;
  // No stop after this write: the IicStart inside readRegister acts as a repeated start.
  chip.bus.IicStart();
  EXPECT_EQ(chip.write(0x90), 0);
  EXPECT_EQ(chip.write(ds1621::AccessConfig), 0);
  EXPECT_EQ(chip.write(0x03), 0);
  // 0x03 comes back as 0x83 because the top bit is DONE, which is set while no conversion runs.
  EXPECT_EQ(chip.readRegister(ds1621::AccessConfig, 1), std::vector<int>{0x83});

  chip.bus.IicStart();
  chip.write(0x90);
  chip.write(ds1621::AccessTH);
  chip.write(0x1E);
  chip.write(0x80);
  chip.bus.IicStop();
  EXPECT_EQ(chip.readRegister(ds1621::AccessTH, 2), (std::vector<int>{0x1E, 0x80}));

  // DONE falls for the conversion and rises when its time is up.
  chip.startConversion();
  EXPECT_EQ(chip.readRegister(ds1621::AccessConfig, 1)[0] & 0x80, 0);
  // At 999ms the conversion is still running; at exactly 1000ms DONE is set again.
  chip.now += 999ms;
  EXPECT_EQ(chip.readRegister(ds1621::AccessConfig, 1)[0] & 0x80, 0);
  chip.now += 1ms;
  EXPECT_EQ(chip.readRegister(ds1621::AccessConfig, 1)[0] & 0x80, 0x80);
  EXPECT_EQ(chip.violations(), "");
}

TEST(Ds1621Simulator, AnswersOnlyItsOwnAddress) {
  Chip chip;
  chip.bus.IicStart();
  // 0x92 goes unacknowledged (-1) and is no violation; a fresh start then reaches the chip at
  // 0x90.
  EXPECT_EQ(chip.write(0x92), -1);
  chip.bus.IicStart();
  EXPECT_EQ(chip.write(0x90), 0);
  chip.bus.IicStop();
  EXPECT_EQ(chip.violations(), "");
}

TEST(Ds1621Simulator, RecordsProtocolViolations) {
  const struct {
    const char* name;
    std::function<void(Chip&)> run;
    const char* expected;
  } cases[] = {
      {"unknown command",
       [](Chip& c) {
         c.bus.IicStart();
         c.write(0x90);
         // The unknown command is refused with no acknowledge as well as being recorded.
         EXPECT_EQ(c.write(0x55), -1);
         c.bus.IicStop();
       },
       "unknown command 0x55"},
      {"read before any conversion", [](Chip& c) { c.readRegister(ds1621::ReadTemperature, 2); },
       "before the conversion had finished"},
      {"read during a conversion",
       [](Chip& c) {
         c.startConversion();
         c.now += 500ms;
         // Halfway through the conversion, so the counter read is early.
         c.readRegister(ds1621::ReadCounter, 1);
       },
       "before the conversion had finished"},
      {"stop in the middle of a byte",
       [](Chip& c) {
         c.bus.IicStart();
         c.write(0x90);
         // Three bits and then a stop, leaving the byte unfinished.
         c.bus.IicSendOne();
         c.bus.IicSendZero();
         c.bus.IicSendOne();
         c.bus.IicStop();
       },
       "middle of a byte (stop)"},
      {"start in the middle of a byte",
       [](Chip& c) {
         c.bus.IicStart();
         c.bus.IicSendOne();
         c.bus.IicSendOne();
         c.bus.IicStart();
       },
       "middle of a byte (start)"},
      {"SDA held low while the chip sends",
       [](Chip& c) {
         c.bus.IicStart();
         c.write(0x90);
         c.write(ds1621::AccessConfig);
         c.bus.IicStart();
         c.write(0x91);
         // After the read address the chip drives SDA; pulling it low and raising the clock
         // clashes with the chip.
         c.bus.SdaLow();
         c.bus.SclHigh();
       },
       "held SDA low"},
      {"data byte a command does not take",
       [](Chip& c) {
         c.bus.IicStart();
         c.write(0x90);
         c.write(ds1621::StartConvertT);
         c.write(0x12);
         c.bus.IicStop();
       },
       "unexpected data byte 0x12"},
  };
  for (const auto& c : cases) {
    Chip chip;
    c.run(chip);
    // Each case runs on a fresh chip, and the expected text only has to appear somewhere in the
    // joined list.
    EXPECT_NE(chip.violations().find(c.expected), std::string::npos) << c.name << ": " << chip.violations();
  }
}

TEST(Ds1621Simulator, NoDeviceModesHoldCts) {
  Chip chip;
  chip.sim.setMode(Ds1621Simulator::Mode::NoDeviceCtsLow);
  EXPECT_FALSE(chip.sim.cts());
  chip.bus.IicStart();
  // CTS is stuck low in this mode, so the acknowledge bit reads as 0.
  EXPECT_EQ(chip.write(0x90), 0);  // a stuck-low line looks like an acknowledge
  chip.sim.setMode(Ds1621Simulator::Mode::NoDeviceCtsHigh);
  // In the stuck-high mode CTS stays high even with DTR held low.
  chip.sim.setDtr(false);
  EXPECT_TRUE(chip.sim.cts());
}

TEST(Ds1621Simulator, ALinePortMustBeOpen) {
  Ds1621Simulator sim;
  // Line operations before open throw PortError, and so does a second open.
  EXPECT_THROW(sim.setDtr(true), PortError);
  EXPECT_THROW(sim.cts(), PortError);
  sim.open();
  EXPECT_THROW(sim.open(), PortError);
  EXPECT_TRUE(sim.cts());  // idle bus: SDA high
  sim.close();
  EXPECT_FALSE(sim.isOpen());
}
