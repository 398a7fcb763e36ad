// One complete DS1621 reading: how many line operations it costs, as the bus
// issues them and as they reach the port once unchanged writes are skipped,
// the CPU time of the reading against the simulator without the conversion
// wait (the simulated clock jumps over it), and its wall time when every line
// operation takes as long as on a USB-serial adapter.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <thread>

#include "sensor/Ds1621Bus.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/Iic.h"
#include "sensor/ReadTemperature.h"
#include "sensor/SerialPortLines.h"
#include "sensor/SysfsThermometers.h"

namespace {

using namespace std::chrono_literals;

class CountingLines final : public ModemLines {
 public:
  explicit CountingLines(std::unique_ptr<ModemLines> inner) : inner_(std::move(inner)) {}
  void open() override { inner_->open(); }
  void close() override { inner_->close(); }
  bool isOpen() const override { return inner_->isOpen(); }
  void setDtr(bool high) override {
    ++dtrWrites;
    inner_->setDtr(high);
  }
  void setRts(bool high) override {
    ++rtsWrites;
    inner_->setRts(high);
  }
  bool cts() override {
    ++ctsReads;
    return inner_->cts();
  }
  int portNumber() const override { return inner_->portNumber(); }
  void reset() { dtrWrites = rtsWrites = ctsReads = 0; }

  long dtrWrites = 0;
  long rtsWrites = 0;
  long ctsReads = 0;

 private:
  std::unique_ptr<ModemLines> inner_;
};

// issued -> filter -> wire -> simulated chip, on a clock only the wait moves.
struct Rig {
  std::chrono::steady_clock::time_point now{};
  CountingLines* wire = nullptr;
  Ds1621Simulator* sim = nullptr;
  std::unique_ptr<CountingLines> issued;
  Iic bus;
  bool portUsed = false;

  Rig() {
    auto chip = std::make_unique<Ds1621Simulator>(1, 1000ms, [this] { return now; });
    sim = chip.get();
    sim->setTemperature(-10.3125);
    auto counted = std::make_unique<CountingLines>(std::move(chip));
    wire = counted.get();
    issued = std::make_unique<CountingLines>(std::make_unique<LineChangeFilter>(std::move(counted)));
  }
  SensorResult read() {
    int16_t address = 0;
    return ReadTemperature(bus, *issued, address, portUsed, [this] { now += 1000ms; });
  }
};

void report(benchmark::State& state, const Rig& rig) {
  state.counters["issued_dtr"] = double(rig.issued->dtrWrites);
  state.counters["issued_rts"] = double(rig.issued->rtsWrites);
  state.counters["issued_writes"] = double(rig.issued->dtrWrites + rig.issued->rtsWrites);
  state.counters["issued_cts"] = double(rig.issued->ctsReads);
  state.counters["wire_dtr"] = double(rig.wire->dtrWrites);
  state.counters["wire_rts"] = double(rig.wire->rtsWrites);
  state.counters["wire_writes"] = double(rig.wire->dtrWrites + rig.wire->rtsWrites);
  state.counters["wire_cts"] = double(rig.wire->ctsReads);
}

// Line operations of the first reading (it opens the port) and of every later one.
void BM_LineOperationsPerReading(benchmark::State& state) {
  const bool first = state.range(0) == 0;
  Rig rig;
  if (!first) {
    rig.read();
    rig.issued->reset();
    rig.wire->reset();
  }
  const double celsius = rig.read().celsius.value_or(-9999);
  if (celsius != -10.3125 || !rig.sim->violations().isEmpty()) state.SkipWithError("bad reading");
  for (auto _ : state) benchmark::DoNotOptimize(celsius);
  report(state, rig);
  state.SetLabel(first ? "first reading (opens the port)" : "reading on the open port");
}
BENCHMARK(BM_LineOperationsPerReading)->Arg(0)->Arg(1)->Iterations(1);

// CPU time of one reading on the open port, through the change filter, against the simulator.
void BM_ReadingCpuTime(benchmark::State& state) {
  Rig rig;
  rig.read();
  for (auto _ : state) benchmark::DoNotOptimize(rig.read());
  if (!rig.sim->violations().isEmpty()) state.SkipWithError("protocol violation");
}
BENCHMARK(BM_ReadingCpuTime)->Unit(benchmark::kMicrosecond);

// The same, the bus writing straight to the simulator.
void BM_ReadingCpuTimeUnfiltered(benchmark::State& state) {
  std::chrono::steady_clock::time_point now{};
  Ds1621Simulator sim(1, 1000ms, [&] { return now; });
  Iic bus;
  bool portUsed = false;
  for (auto _ : state) {
    int16_t address = 0;
    benchmark::DoNotOptimize(ReadTemperature(bus, sim, address, portUsed, [&] { now += 1000ms; }));
  }
}
BENCHMARK(BM_ReadingCpuTimeUnfiltered)->Unit(benchmark::kMicrosecond);

// A USB-serial bridge: each modem-line change or status read is a round trip
// over USB, about 1 to 5 ms.
class SlowLines final : public ModemLines {
 public:
  SlowLines(std::unique_ptr<ModemLines> inner, std::chrono::microseconds perOperation)
      : inner_(std::move(inner)), perOperation_(perOperation) {}
  void open() override { inner_->open(); }
  void close() override { inner_->close(); }
  bool isOpen() const override { return inner_->isOpen(); }
  void setDtr(bool high) override {
    std::this_thread::sleep_for(perOperation_);
    inner_->setDtr(high);
  }
  void setRts(bool high) override {
    std::this_thread::sleep_for(perOperation_);
    inner_->setRts(high);
  }
  bool cts() override {
    std::this_thread::sleep_for(perOperation_);
    return inner_->cts();
  }
  int portNumber() const override { return inner_->portNumber(); }

 private:
  std::unique_ptr<ModemLines> inner_;
  std::chrono::microseconds perOperation_;
};

// Wall time of one reading on the open port, as the program drives a real
// port (change filter in front), when each line operation takes the given
// microseconds. The one-second conversion wait is skipped here; the
// "with_conversion_ms" counter adds it back: what the monitor waits for.
void BM_ReadingWallTimeOnSlowAdapter(benchmark::State& state) {
  std::chrono::steady_clock::time_point now{};
  auto chip = std::make_unique<Ds1621Simulator>(1, 1000ms, [&] { return now; });
  Ds1621Simulator* sim = chip.get();
  sim->setTemperature(21.3125);
  auto counted = std::make_unique<CountingLines>(
      std::make_unique<SlowLines>(std::move(chip), std::chrono::microseconds(state.range(0))));
  CountingLines* wire = counted.get();
  LineChangeFilter lines(std::move(counted));
  Iic bus;
  bool portUsed = false;
  const auto read = [&] {
    int16_t address = 0;
    return ReadTemperature(bus, lines, address, portUsed, [&] { now += 1000ms; });
  };
  read();  // opens the port
  wire->reset();
  long readings = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (read().celsius != 21.3125) state.SkipWithError("bad reading");
    ++readings;
  }
  const std::chrono::duration<double, std::milli> busTime = std::chrono::steady_clock::now() - start;
  if (!sim->violations().isEmpty()) state.SkipWithError("protocol violation");
  const double operations = double(wire->dtrWrites + wire->rtsWrites + wire->ctsReads) / double(readings);
  state.counters["line_ops"] = operations;
  state.counters["with_conversion_ms"] = busTime.count() / double(readings) + 1000.0;
  state.SetLabel(std::to_string(state.range(0)) + " us per line operation");
}
BENCHMARK(BM_ReadingWallTimeOnSlowAdapter)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The I²C bus's share of a reading: each write() or read() of the rule set is
// one I2C_RDWR call on i2c-dev, each entry one message pair or message.
class CountingI2cBus final : public Ds1621Bus {
 public:
  bool write(std::span<const Ds1621Write> writes) override {
    ++transfers;
    for (const Ds1621Write& w : writes) {
      ++messages;
      bytesWritten += 1 + (w.data ? 1 : 0);
    }
    return true;
  }
  void read(std::span<Ds1621Read> reads) override {
    ++transfers;
    for (Ds1621Read& r : reads) {
      messages += 2;
      bytesWritten += 1;
      bytesRead += r.count;
      r.bytes = {25, 0};
      if (r.command == 0xA9) r.bytes = {16, 0};
      if (r.command == 0xA8) r.bytes = {10, 0};
    }
  }
  long transfers = 0, messages = 0, bytesWritten = 0, bytesRead = 0;
};

void BM_I2cTransactionsPerReading(benchmark::State& state) {
  CountingI2cBus bus;
  const double celsius = readDs1621(bus, [] {}).celsius.value_or(-9999);
  if (celsius != 25.125) state.SkipWithError("bad reading");
  for (auto _ : state) benchmark::DoNotOptimize(celsius);
  state.counters["i2c_rdwr_calls"] = double(bus.transfers);
  state.counters["messages"] = double(bus.messages);
  state.counters["bytes_written"] = double(bus.bytesWritten);
  state.counters["bytes_read"] = double(bus.bytesRead);
  state.SetLabel("the serial path: 554 line operations");
}
BENCHMARK(BM_I2cTransactionsPerReading)->Iterations(1);

// Hardware-monitoring and 1-Wire files as sysfs hands them over, in a
// temporary folder: the reading's own work (open, read, close, parse) and the
// same through the source that guards it with a deadline on a helper thread.
struct SysfsFiles {
  QTemporaryDir dir;
  QString hwmonInput;
  SysfsFiles() {
    QDir().mkpath(dir.filePath("class/hwmon/hwmon0"));
    QDir().mkpath(dir.filePath("bus/w1/devices/28-0000012345ab"));
    write("class/hwmon/hwmon0/name", "coretemp\n");
    write("class/hwmon/hwmon0/temp1_input", "45000\n");
    write("bus/w1/devices/28-0000012345ab/w1_slave",
          "72 01 4b 46 7f ff 0e 10 57 : crc=57 YES\n72 01 4b 46 7f ff 0e 10 57 t=23125\n");
    hwmonInput = dir.filePath("class/hwmon/hwmon0/temp1_input");
  }
  void write(const char* relative, const QByteArray& text) {
    QFile f(dir.filePath(relative));
    if (f.open(QIODevice::WriteOnly)) f.write(text);
  }
};

void BM_HwmonReading(benchmark::State& state) {
  SysfsFiles files;
  auto thermometer = state.range(0) == 0 ? hwmonThermometer(files.dir.path(), {files.hwmonInput, {}, 1, {}})
                                         : hwmonThermometer(files.dir.path(), {{}, "coretemp", 1, {}});
  for (auto _ : state)
    if (thermometer->readNow().celsius != 45.0) state.SkipWithError("bad reading");
  state.SetLabel(state.range(0) == 0 ? "a temp*_input path" : "hwmon:coretemp, looked up once");
}
BENCHMARK(BM_HwmonReading)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_OneWireReading(benchmark::State& state) {
  SysfsFiles files;
  auto thermometer = oneWireThermometer(files.dir.path(), "28-0000012345ab");
  for (auto _ : state)
    if (thermometer->readNow().celsius != 23.125) state.SkipWithError("bad reading");
}
BENCHMARK(BM_OneWireReading)->Unit(benchmark::kMicrosecond);

// Processor time of every thread: the helper does the reading, the caller waits.
void BM_SysfsSourceReadingWithDeadline(benchmark::State& state) {
  SysfsFiles files;
  auto source = withDeadline(hwmonThermometer(files.dir.path(), {files.hwmonInput, {}, 1, {}}), 1000ms);
  for (auto _ : state)
    if (source->read([] {}).celsius != 45.0) state.SkipWithError("bad reading");
}
BENCHMARK(BM_SysfsSourceReadingWithDeadline)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_MAIN();
