// One complete DS1621 reading: how many line operations it costs, as the bus
// issues them and as they reach the port once unchanged writes are skipped,
// the CPU time of the reading against the simulator without the conversion
// wait (the simulated clock jumps over it), and its wall time when every line
// operation takes as long as on a USB-serial adapter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "sensor/Ds1621Simulator.h"
#include "sensor/Iic.h"
#include "sensor/ReadTemperature.h"
#include "sensor/SerialPortLines.h"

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
  double read() {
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
  const double celsius = rig.read();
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
    if (read() != 21.3125) state.SkipWithError("bad reading");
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

BENCHMARK_MAIN();
