/*
 * Checks that the DS1621 source over i2c-dev, run against the fake device, gives the same results
 * as the modem-line path and uses the bus in a fixed pattern. Each test starts from a fake reset
 * by the fixture and loads chip registers. It reads through I2cDs1621Source, passing a callback
 * that stands for the conversion wait. It then compares the result, the fake's transcript and its
 * counts. The last test drives the same source through SensorReader on its worker thread.
 */
#include <gtest/gtest.h>
#include <linux/i2c.h>

#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "FakeI2cDevice.h"
#include "sensor/Ds1621.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/I2cDevSource.h"
#include "sensor/Iic.h"
#include "sensor/ReadTemperature.h"
#include "sensor/SensorReader.h"
#include "sensor/SensorResultPrinter.h"
#include "sensor/SensorSource.h"

using namespace std::chrono_literals;

namespace {

const QString FakeBus = QString::fromLatin1(FakeI2cPath);

// The default 0x48 matches the chip address after a reset and the address most sources here are
// built with.
void setChip(const Ds1621Simulator::Registers& r, int address = 0x48) {
  fakeI2cSetChip(address, r.tempMsb, r.tempLsb, r.countRemain, r.countPerC);
}

// The same registers read bit by bit over modem lines, as the serial port does.
SensorResult readOverModemLines(const Ds1621Simulator::Registers& r) {
  Ds1621Simulator sim(1, 0ms);
  sim.setRawRegisters(r);
  Iic bus;
  int16_t address = 0;
  bool used = false;
  return ReadTemperature(bus, sim, address, used, [] {});
}

struct FakeBusTest : ::testing::Test {
  void SetUp() override { fakeI2cReset(); }
};

// Two transfers per reading, one per line: two writes before the wait, then three write-then-read
// pairs of 2, 1 and 1 bytes.
const char* const OneReading =
    "W48:ac03 W48:ee\n"
    "W48:aa R48:2 W48:a8 R48:1 W48:a9 R48:1\n";

}  // namespace

TEST_F(FakeBusTest, ReadsTheSameTemperaturesAsTheModemLinesWithOneRuleSet) {
  // Hand-picked register sets first, including a zero countPerC and all-0xFF bytes, then generated
  // ones.
  std::vector<Ds1621Simulator::Registers> table = {
      {25, 0x00, 10, 16}, {0xFF, 0x80, 16, 16},     {128, 0x00, 12, 16},
      {25, 0x00, 10, 0},  {0xFF, 0x80, 0xFF, 0xFF}, {0xE7, 0x00, 30, 75},
  };
  // Steps of 7/16 °C from -55 give 412 temperatures, the last being 124.8125.
  for (double t = -55.0; t <= 125.0; t += 7.0 / 16.0) table.push_back(Ds1621Simulator::registersFor(t, 16));
  // A countPerC of 100 covers values off the 1/16 grid.
  for (double t : {21.3, -7.33, -40.01, 20.37, -0.3, 88.8})
    table.push_back(Ds1621Simulator::registersFor(t, 100));

  // One source is read for every row, so the bus stays open across the whole table.
  I2cDs1621Source source(FakeBus, 0x48);
  for (const auto& r : table) {
    setChip(r);
    const SensorResult serial = readOverModemLines(r);
    EXPECT_EQ(source.read([] {}), serial)
        << int(r.tempMsb) << "/" << int(r.countRemain) << "/" << int(r.countPerC);
    // Both paths must also match the formula itself, so they cannot agree on a wrong value.
    EXPECT_EQ(serial.celsius, highResolutionCelsius(r.tempMsb, r.countRemain, r.countPerC));
  }
}

TEST_F(FakeBusTest, OneReadingIsTwoTransfersAroundTheConversionWait) {
  setChip(Ds1621Simulator::registersFor(25.125, 16));
  I2cDs1621Source source(FakeBus, 0x48);
  std::string atWait;
  // The transcript is taken inside the wait callback, so it shows only what was sent before the
  // wait.
  EXPECT_EQ(source.read([&] { atWait = fakeI2cTranscript(); }).celsius, 25.125);
  EXPECT_EQ(atWait, "W48:ac03 W48:ee\n");  // configured and started before the wait
  EXPECT_EQ(std::string(fakeI2cTranscript()), OneReading);

  EXPECT_EQ(source.read([] {}).celsius, 25.125);
  const FakeI2cCounts counts = fakeI2cCounts();
  EXPECT_EQ(counts.opens, 1);  // kept open between readings
  // Two readings at 2 transfers each give 4; each reading sends 2 + 6 = 8 messages, so 16.
  EXPECT_EQ(counts.transfers, 4);
  EXPECT_EQ(counts.messages, 16);
  EXPECT_EQ(counts.otherIoctls, 1);  // the adapter's functions, asked once

  source.close();
  EXPECT_EQ(fakeI2cCounts().closes, 1);
}

TEST_F(FakeBusTest, AnotherAddressIsUsedInEveryMessage) {
  setChip(Ds1621Simulator::registersFor(-10.5, 16), 0x4C);
  I2cDs1621Source source(FakeBus, 0x4C);
  EXPECT_EQ(source.read([] {}).celsius, -10.5);
  EXPECT_EQ(std::string(fakeI2cTranscript()),
            "W4c:ac03 W4c:ee\n"
            "W4c:aa R4c:2 W4c:a8 R4c:1 W4c:a9 R4c:1\n");
}

// failFrom 1 breaks the first transfer before the wait, so nothing waits; failFrom 2 breaks the
// register read after one wait. A chip at 0x49 leaves the 0x48 source unanswered.
TEST_F(FakeBusTest, FailuresAreNoReadingAndTheNextReadingStartsAfresh) {
  const auto r = Ds1621Simulator::registersFor(21.5, 16);
  const struct {
    const char* what;
    int chipAddress;
    int failFrom;
    unsigned long functions;
    bool waits;
    const char* why;
  } cases[] = {
      {"no chip at the address", 0x49, 0, I2C_FUNC_I2C, false, "bus error"},
      {"bus error before the conversion", 0x48, 1, I2C_FUNC_I2C, false, "bus error"},
      {"bus error reading the registers", 0x48, 2, I2C_FUNC_I2C, true, "bus error"},
      {"an SMBus-only adapter", 0x48, 0, I2C_FUNC_SMBUS_BYTE_DATA, false, "not an I²C adapter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting per case zeroes the counts the case checks.
    fakeI2cReset();
    setChip(r, c.chipAddress);
    fakeI2cFailTransfersFrom(c.failFrom);
    fakeI2cSetFunctions(c.functions);
    I2cDs1621Source source(FakeBus, 0x48);
    int waits = 0;
    EXPECT_EQ(source.read([&] { ++waits; }), SensorResult::failed(QString::fromUtf8(c.why)));
    EXPECT_EQ(waits, c.waits ? 1 : 0);
    EXPECT_EQ(fakeI2cCounts().closes, 1);  // closed, so a replugged adapter is found again

    // Mended: the next reading opens the bus again and reads.
    fakeI2cReset();
    setChip(r);
    EXPECT_EQ(source.read([] {}).celsius, 21.5);
    // Counts start from the reset above, so one open means the source reopened the bus after its
    // failure.
    EXPECT_EQ(fakeI2cCounts().opens, 1);
  }

  // This path is not the fake's, so the open goes to the C library and fails.
  I2cDs1621Source missing(QStringLiteral("/nonexistent/i2c-9"), 0x48);
  EXPECT_EQ(missing.read([] {}), SensorResult::failed("no such device"));
}

TEST_F(FakeBusTest, ThePortChoiceReadsTheBusOnTheWorkerThread) {
  setChip(Ds1621Simulator::registersFor(19.0625, 16));
  SensorReader reader(sensorSources({{2, "i2c:" + FakeBus}}), 20ms);
  reader.setCommPort(2);
  QSignalSpy spy(&reader, &SensorReader::readingReady);
  ASSERT_TRUE(reader.requestReading());
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(spy.at(0).at(0).value<SensorResult>().celsius, 19.0625);
  reader.closePort();
  // The port closes on the worker thread, so the close count is polled rather than checked at
  // once.
  EXPECT_TRUE(QTest::qWaitFor([] { return fakeI2cCounts().closes == 1; }, 5000));
}
