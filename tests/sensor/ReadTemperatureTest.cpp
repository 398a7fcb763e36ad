/*
 * Tests ReadTemperature and the port classes around it: the bus helpers, the counter formula,
 * sources that hold a port, real serial ports on a pseudo terminal, and a filter that drops
 * redundant line writes. SimulatedBus wraps the chip simulator in RecordingLines, so every
 * operation is both logged and executed, and the chip's clock advances only inside the wait that
 * ReadTemperature is given. FailingLines and UnpluggableLines model ports that break at a chosen
 * step or vanish and come back. The results are checked as temperatures or as failure reasons
 * ("bus error", "no such device", "not a serial port").
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

#include "sensor/BusTranscript.h"
#include "sensor/Ds1621.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/Iic.h"
#include "sensor/PseudoTerminal.h"
#include "sensor/ReadTemperature.h"
#include "sensor/RecordingLines.h"
#include "sensor/SensorResultPrinter.h"
#include "sensor/SerialPortLines.h"
#include "sensor/TemperatureSource.h"

using namespace std::chrono_literals;

namespace {

// A simulated chip on monotonic time that only the conversion wait moves, so a
// reading that skipped or misplaced its wait reads an unfinished conversion.
struct SimulatedBus {
  std::chrono::steady_clock::time_point now{};
  // RecordingLines owns the simulator and passes each logged operation on to it; sim() gets it
  // back through inner().
  RecordingLines lines{std::make_unique<Ds1621Simulator>(1, 1000ms, [this] { return now; })};
  Iic bus;
  bool portUsed = false;
  // The default equals the conversion time; a smaller value makes the temperature read come too
  // early.
  std::chrono::milliseconds waitAdvances = 1000ms;

  Ds1621Simulator& sim() { return *static_cast<Ds1621Simulator*>(lines.inner()); }
  // The other overload takes the address by reference, because ReadTemperature changes it, so this
  // one passes a copy.
  SensorResult read(int16_t address = 0) { return read(address, lines); }
  SensorResult read(int16_t& address, ModemLines& port) {
    // The wait callback is the only thing that moves the chip's clock.
    return ReadTemperature(bus, port, address, portUsed, [this] { now += waitAdvances; });
  }
  QString violations() { return sim().violations().join(QStringLiteral("; ")); }
};

// Fails every operation from the chosen one on.
class FailingLines final : public ModemLines {
 public:
  // okWrites counts the line operations that succeed; a negative value makes open fail as well.
  explicit FailingLines(int okWrites) : okWrites_(okWrites) {}
  void open() override {
    if (okWrites_ < 0) throw PortError("port busy");
    open_ = true;
  }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  void setDtr(bool) override { step(); }
  void setRts(bool) override { step(); }
  bool cts() override {
    step();
    // CTS always reads low, which looks like an acknowledge to the bus.
    return false;
  }
  int portNumber() const override { return 1; }

 private:
  void step() {
    // Post-decrement: with 1, the first operation sees 1 and passes, and the second sees 0 and
    // throws.
    if (okWrites_-- <= 0) throw PortError("line write failed");
  }
  int okWrites_;
  bool open_ = false;
};

// A USB serial adapter that can be pulled out: the handle it was opened with
// dies with it, and only an open after it is back works again.
class UnpluggableLines final : public ModemLines {
 public:
  // The chip takes its time from the caller's clock, so the test's wait can finish conversions.
  explicit UnpluggableLines(std::chrono::steady_clock::time_point& now)
      : chip_(1, 1000ms, [&now] { return now; }) {}
  // Unplugging kills the current handle as well, so line operations throw until a later successful
  // open.
  void unplug() { plugged_ = handleAlive_ = false; }
  void plugBack() { plugged_ = true; }
  int opens = 0;

  void open() override {
    // The second argument is the reason a failed reading reports, as the next test shows with "no
    // such device".
    if (!plugged_) throw PortError("/dev/ttyUSB0: No such file or directory", "no such device");
    chip_.open();
    // The handle comes alive only after the chip has opened.
    handleAlive_ = true;
    ++opens;
  }
  // Closing leaves the handle state unchanged; only open revives it.
  void close() override { chip_.close(); }
  bool isOpen() const override { return chip_.isOpen(); }
  void setDtr(bool high) override { alive().setDtr(high); }
  void setRts(bool high) override { alive().setRts(high); }
  bool cts() override { return alive().cts(); }
  int portNumber() const override { return 1; }

 private:
  ModemLines& alive() {
    if (!handleAlive_) throw PortError("Input/output error");
    return chip_;
  }
  Ds1621Simulator chip_;
  bool plugged_ = true;
  bool handleAlive_ = false;
};

}  // namespace

TEST(ModemLinesSource, AFailedReadingClosesThePortSoAnAdapterPluggedBackIsReadAgain) {
  std::chrono::steady_clock::time_point now{};
  const auto wait = [&now] { now += 1000ms; };
  auto owned = std::make_unique<UnpluggableLines>(now);
  // A reference is taken before ownership moves into the source, so the test can keep unplugging
  // and counting.
  UnpluggableLines& adapter = *owned;
  ModemLinesSource source(std::move(owned));
  // 21.0 is what the simulator reads when no temperature has been set.
  EXPECT_EQ(source.read(wait).celsius, 21.0);
  EXPECT_EQ(source.read(wait).celsius, 21.0);
  EXPECT_EQ(adapter.opens, 1);  // held open between good readings

  adapter.unplug();
  // The dead handle makes a line operation throw, which is reported as a bus error, and the source
  // closes the port.
  EXPECT_EQ(source.read(wait).why, "bus error");
  EXPECT_FALSE(adapter.isOpen());
  // Still unplugged, so the reopen fails and the reading carries the reason given to open.
  EXPECT_EQ(source.read(wait).why, "no such device");
  adapter.plugBack();
  EXPECT_EQ(source.read(wait).celsius, 21.0);
  EXPECT_EQ(adapter.opens, 2);
}

// The cases fit signed whole degrees minus 0.25 plus (perC - remain) / perC; for example 25, 10,
// 16 gives 25 - 0.25 + 6/16 = 25.125, and 0xE7, 30, 75 gives -25 - 0.25 + 45/75 = -24.65. A slope
// of zero would divide by zero, so there is no value.
TEST(HighResolutionCelsius, FollowsTheChipsFormulaAndRefusesAZeroSlope) {
  const struct {
    int msb, remain, perC;
    std::optional<double> expected;
  } cases[] = {
      {25, 10, 16, 25.125},    {0xFF, 16, 16, -1.25},  {128, 12, 16, -128.0}, {128, 16, 16, -128.25},
      {127, 0, 16, 127.75},    {0, 12, 16, 0.0},       {0xC9, 12, 16, -55.0}, {25, 10, 0, std::nullopt},
      {0, 0, 0, std::nullopt}, {0xE7, 30, 75, -24.65},
  };
  for (const auto& c : cases) {
    const auto got = highResolutionCelsius(c.msb, c.remain, c.perC);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.msb << "/" << c.remain;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.expected) << c.msb << "/" << c.remain;
    }
  }
}

TEST(ReadTemperature, ReadsTheChipsRegistersOverTheBus) {
  const struct {
    Ds1621Simulator::Registers registers;
    SensorResult expected;
  } cases[] = {
      {{25, 0x00, 10, 16}, SensorResult::of(25.125)},
      {{0xFF, 0x80, 16, 16}, SensorResult::of(-1.25)},
      {{128, 0x00, 12, 16}, SensorResult::of(-128.0)},  // the first byte 128 is -128 whole degrees
      {{25, 0x00, 10, 0}, SensorResult::failed("bus error")},
      {{0xFF, 0x80, 0xFF, 0xFF}, SensorResult::of(-1.25)},  // an answering chip with all-ones registers
  };
  for (const auto& c : cases) {
    SimulatedBus f;
    f.sim().setRawRegisters(c.registers);
    EXPECT_EQ(f.read(), c.expected) << int(c.registers.tempMsb);
    EXPECT_EQ(f.violations(), "");
  }
}

TEST(ReadTemperature, ReturnsTheSetTemperatureAcrossTheChipsRange) {
  // Sixteenths of a degree are exact; other values come back as the formula rounds them.
  std::vector<double> exact = {-55.0,  -54.9375, -25.0, -10.3125, -1.25,   -0.5,     -0.0625, 0.0,
                               0.0625, 0.5,      21.0,  25.125,   99.9375, 124.9375, 125.0};
  // A step of 7/16 from -55 stays on exact sixteenths, so these readings must match exactly too.
  for (double t = -55.0; t <= 125.0; t += 7.0 / 16.0) exact.push_back(t);
  SimulatedBus f;
  for (double t : exact) {
    f.sim().setTemperature(t);
    EXPECT_EQ(f.read().celsius, t);
  }
  const struct {
    double set;
    uint8_t perC;
  } rounded[] = {{21.3, 16}, {-7.33, 16}, {-40.01, 16}, {20.37, 100}, {-0.3, 100}, {88.8, 75}};
  for (const auto& c : rounded) {
    f.sim().setCountPerC(c.perC);
    f.sim().setTemperature(c.set);
    const auto r = Ds1621Simulator::registersFor(c.set, c.perC);
    const double got = f.read().celsius.value_or(-9999);
    // Other values must equal the formula applied to the registers the simulator would hold, and
    // lie within half a count of the set value.
    EXPECT_EQ(got, highResolutionCelsius(r.tempMsb, r.countRemain, r.countPerC)) << c.set;
    EXPECT_NEAR(got, c.set, 0.5 / c.perC + 1e-12) << c.set;
  }
  EXPECT_EQ(f.violations(), "");
  // One-shot mode with the thermostat output active high, and one conversion per reading.
  EXPECT_EQ(f.sim().config() & 0x03, 0x03);
  // One conversion per reading: every entry in both lists was read exactly once.
  EXPECT_EQ(f.sim().conversionsStarted(), int(exact.size() + std::size(rounded)));
}

TEST(ReadTemperature, RunsEveryBusTransactionInOrderWithTheWaitBetweenConvertAndRead) {
  using namespace transcript;
  const std::string W = byte(0x90), R = byte(0x91);
  // Each reading begins with a stop and then writes the configuration value 0x03.
  const std::string configure = join({Stop, Start, W, byte(0xAC), byte(0x03)});
  const std::string convert = join({Start, W, byte(0xEE), Stop});
  const std::string temperature = join({Start, W, byte(0xAA), Start, R, readByte(true), readByte(false)});
  // The counter and slope are clocked in bit by bit and closed with a no-acknowledge.
  const std::string counter =
      join({Stop, Start, W, byte(0xA8), Start, R, repeat(ReadBit, 8), bits("1"), Stop});
  // The temperature transaction ends without a stop; the counter transaction that follows begins
  // with one.
  const std::string slope = join({Start, W, byte(0xA9), Start, R, repeat(ReadBit, 8), bits("1"), Stop});
  const std::string reading = join({configure, convert, "wait", temperature, counter, slope});

  SimulatedBus f;
  f.sim().setTemperature(25.125);
  auto read = [&f] {
    int16_t address = 0;
    return ReadTemperature(f.bus, f.lines, address, f.portUsed, [&f] {
      // The wait logs its own token, so its place between the convert and the read is checked in
      // the sequence.
      f.lines.ops.emplace_back("wait");
      f.now += 1000ms;
    });
  };
  EXPECT_EQ(read().celsius, 25.125);
  // Only the first reading opens the port; the second begins directly with its transactions.
  EXPECT_EQ(f.lines.joined(), join({"open R1 D1", reading}));
  f.lines.clear();
  EXPECT_EQ(read().celsius, 25.125);
  EXPECT_EQ(f.lines.joined(), reading);
  EXPECT_EQ(f.violations(), "");
}

TEST(ReadTemperature, AnAbsentSensorIsNoReadingWithTheSameLineSequence) {
  SimulatedBus present;
  present.sim().setTemperature(-1.25);
  ASSERT_EQ(present.read().celsius, -1.25);

  for (auto mode : {Ds1621Simulator::Mode::NoDeviceCtsLow, Ds1621Simulator::Mode::NoDeviceCtsHigh}) {
    SimulatedBus absent;
    absent.sim().setMode(mode);
    EXPECT_EQ(absent.read().why, "bus error");
    EXPECT_TRUE(absent.portUsed);
    // A missing chip gives the same line sequence as a present one: the reading runs all the way
    // through and fails at the end.
    EXPECT_EQ(absent.lines.ops, present.lines.ops);
  }
}

TEST(ReadTemperature, DoublesTheCallersAddress) {
  SimulatedBus f;
  int16_t address = 0;
  EXPECT_EQ(f.read(address, f.lines).celsius, 21.0);
  EXPECT_EQ(address, 0);

  // Address 3 becomes 6: the chip with its pins low does not answer 0x96.
  address = 3;
  // 3 becomes 6 and the bus addresses 0x96, which nothing answers.
  EXPECT_EQ(f.read(address, f.lines).why, "bus error");
  EXPECT_EQ(address, 6);

  // Doubling past 16 bits is an overflow: no reading, and the variable keeps its value.
  address = 20000;
  EXPECT_FALSE(f.read(address, f.lines).ok());
  EXPECT_EQ(address, 20000);
}

TEST(ReadTemperature, LeavesThePortOpenForTheNextReading) {
  SimulatedBus f;
  f.read();
  // The port stays open after a reading, so the next reading does not open it again.
  EXPECT_EQ(f.lines.count("open"), 1);
  EXPECT_EQ(f.lines.count("close"), 0);
  f.lines.clear();
  f.read();
  EXPECT_EQ(f.lines.count("open"), 0);
  EXPECT_EQ(f.bus.BusPort(), &f.lines);
}

TEST(ReadTemperature, ASkippedConversionWaitIsCaughtByTheChip) {
  SimulatedBus f;
  // One millisecond short of the conversion time.
  f.waitAdvances = 999ms;
  f.read();
  EXPECT_TRUE(f.violations().contains("before the conversion had finished")) << f.violations().toStdString();
}

TEST(ReadTemperature, PortFailuresGiveNoReading) {
  // -1 fails at open, 0 on the first line operation, and the larger values at later points in the
  // sequence; each gives a bus error and marks the port as used.
  for (int okWrites : {-1, 0, 1, 7, 60, 300}) {
    FailingLines lines(okWrites);
    Iic bus;
    int16_t address = 0;
    bool portUsed = false;
    EXPECT_EQ(ReadTemperature(bus, lines, address, portUsed, [] {}).why, "bus error") << okWrites;
    EXPECT_TRUE(portUsed);
  }
  // An abandoned wait is a failure too.
  SimulatedBus f;
  int16_t address = 0;
  // A wait that throws also ends in no reading.
  EXPECT_FALSE(
      ReadTemperature(f.bus, f.lines, address, f.portUsed, [] { throw std::runtime_error("stop"); }).ok());
}

TEST(ReadTemperature, ARealSerialPortThatCannotOpenGivesNoReading) {
  QTemporaryDir dir;
  SerialPortLines missing(1, dir.filePath("ttyS-missing"));
  SerialPortLines outOfRange(7);
  LineChangeFilter filtered(std::make_unique<SerialPortLines>(9));
  // A missing device, a port number 7 and a filtered port 9 all fail to open, report no such
  // device and are left closed.
  for (ModemLines* port : std::initializer_list<ModemLines*>{&missing, &outOfRange, &filtered}) {
    Iic bus;
    int16_t address = 0;
    bool portUsed = false;
    EXPECT_EQ(ReadTemperature(bus, *port, address, portUsed, [] {}).why, "no such device");
    EXPECT_FALSE(port->isOpen());
  }
  EXPECT_EQ(SerialPortLines::deviceNameFor(0), "");
  EXPECT_EQ(SerialPortLines::deviceNameFor(4), "");
}

#ifdef Q_OS_LINUX
// The port is set raw without flow control while held, one holder at a time,
// and handed back with the settings it had.
TEST(ReadTemperature, ARealPortIsHeldRawAndGivenBackAsItWas) {
  PseudoTerminal tty;
  ASSERT_TRUE(tty.ok());
  const QByteArray path = tty.deviceName().toLocal8Bit();
  // A second descriptor on the same terminal shows the settings from outside the port object.
  const int watcher = ::open(path.constData(), O_RDWR | O_NOCTTY);
  ASSERT_GE(watcher, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(watcher, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);

  SerialPortLines port(1, tty.deviceName());
  port.open();
  termios held{};
  ASSERT_EQ(::tcgetattr(watcher, &held), 0);
  // While it is held the port has no canonical mode, no echo, and no hardware or software flow
  // control.
  EXPECT_FALSE(held.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(held.c_cflag & CRTSCTS);
  EXPECT_FALSE(held.c_iflag & (IXON | IXOFF));
  SerialPortLines second(2, tty.deviceName());
  // A second holder is refused while the first has the terminal.
  EXPECT_THROW(second.open(), PortError);
  EXPECT_FALSE(second.isOpen());
  EXPECT_THROW(port.open(), PortError);  // already open

  port.close();
  termios after{};
  ASSERT_EQ(::tcgetattr(watcher, &after), 0);
  // Closing restores the local and input flags, and the terminal is free for another holder.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_NO_THROW(second.open());
  ::close(watcher);

  // Not a terminal at all: refused, and nothing is left open.
  QTemporaryDir dir;
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  SerialPortLines file(1, plain.fileName());
  // A regular file is not a terminal, so it is refused and left closed.
  EXPECT_THROW(file.open(), PortError);
  EXPECT_FALSE(file.isOpen());
}
#endif

TEST(ReadTemperature, ARealPortWhoseLinesFailGivesNoReadingAndStaysOpen) {
  PseudoTerminal tty;
  ASSERT_TRUE(tty.ok());
  SerialPortLines direct(1, tty.deviceName());
  LineChangeFilter filtered(std::make_unique<SerialPortLines>(2, tty.deviceName()));
  for (ModemLines* port : std::initializer_list<ModemLines*>{&direct, &filtered}) {
    Iic bus;
    for (int reading = 0; reading < 2; ++reading) {
      int16_t address = 0;
      bool portUsed = false;
      // A terminal without modem lines.
      EXPECT_EQ(ReadTemperature(bus, *port, address, portUsed, [] {}).why, "not a serial port");
      EXPECT_TRUE(portUsed);
      // Nothing is undone: the port stays open for the next reading.
      EXPECT_TRUE(port->isOpen());
    }
    bus.IicClose();
    // Only closing the bus closes the port.
    EXPECT_FALSE(port->isOpen());
  }
}

TEST(LineChangeFilter, PassesOnlyWritesThatChangeALine) {
  std::chrono::steady_clock::time_point now{};
  auto recorder =
      std::make_unique<RecordingLines>(std::make_unique<Ds1621Simulator>(2, 1000ms, [&] { return now; }));
  RecordingLines& wire = *recorder;
  LineChangeFilter filter(std::move(recorder));
  // The chain is issued -> filter -> wire -> simulator: issued records what the bus writes, wire
  // what the filter lets through.
  RecordingLines issued(std::make_unique<LineChangeFilter>(std::move(filter)));
  // `issued` sees the bus's writes; `wire` sees what passes the filter.
  Iic bus;
  int16_t address = 0;
  bool portUsed = false;
  auto* sim = static_cast<Ds1621Simulator*>(wire.inner());
  sim->setTemperature(-10.3125);
  EXPECT_EQ(ReadTemperature(bus, issued, address, portUsed, [&] { now += 1000ms; }).celsius, -10.3125);
  EXPECT_TRUE(sim->violations().isEmpty()) << sim->violations().join("; ").toStdString();
  EXPECT_EQ(issued.portNumber(), 2);

  // Every write that reaches the port changes its line; the level is unknown right after opening.
  std::optional<bool> dtr, rts;
  for (const std::string& op : wire.ops) {
    std::optional<bool>* line = op[0] == 'D' ? &dtr : op[0] == 'R' ? &rts : nullptr;
    if (line == nullptr) continue;
    const bool level = op[1] == '1';
    // The optional starts empty, so the first write to each line after opening always passes.
    EXPECT_NE(*line, level);
    *line = level;
  }
  // CTS reads are never filtered; only redundant DTR and RTS writes are dropped.
  EXPECT_EQ(wire.count("C"), issued.count("C"));
  EXPECT_LT(wire.ops.size(), issued.ops.size());

  // A reopened port forgets the levels again.
  issued.close();
  wire.clear();
  issued.open();
  issued.setRts(true);
  issued.setRts(true);
  issued.setDtr(false);
  issued.setDtr(false);
  // After reopening, the first write of each line passes again and the repeat right after it is
  // dropped.
  EXPECT_EQ(wire.joined(), "open R1 D0");
}
