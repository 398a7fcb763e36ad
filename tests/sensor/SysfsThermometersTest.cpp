#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QThread>
#include <chrono>
#include <thread>

#include "sensor/BlockingCall.h"
#include "sensor/Ds1621.h"
#include "sensor/FakeSysfs.h"
#include "sensor/SensorSource.h"
#include "sensor/SysfsThermometers.h"

using namespace std::chrono_literals;

namespace {

// A computer with two CPU packages (two coretemp chips), a disk and an NVMe
// drive, and a Raspberry Pi's 1-Wire bus with three thermometers.
struct Tree : FakeSysfs {
  Tree() {
    hwmon(0, "acpitz");
    hwmonTemp(0, 1, "27800\n");
    hwmon(1, "coretemp");
    hwmonTemp(1, 1, "45000\n", "Package id 0");
    hwmonTemp(1, 2, "43000\n", "Core 0");
    hwmonTemp(1, 10, "41000\n", "Core 8");
    hwmon(2, "nvme");
    hwmonTemp(2, 2, "38850\n", "Sensor 1");
    hwmonTemp(2, 1, "36850\n", "Composite");
    hwmon(10, "coretemp");  // numbered after hwmon2: the second coretemp
    hwmonTemp(10, 1, "52000\n", "Package id 1");
    hwmon(3, "drivetemp");
    hwmonTemp(3, 1, "-5000\n");
    hwmon(4, "broken");
    hwmonTemp(4, 1, "");
    hwmonTemp(4, 2, "hot\n");
    hwmonTemp(4, 3, "45000 46000\n");
    oneWire("28-0000012345ab", w1Slave(21437));
    oneWire("28-00000badc0de", w1Slave(21437, false));
    oneWire("10-000801b5e0a2", w1Slave(-10125));
    write("bus/w1/devices/w1_bus_master1/name", "w1_bus_master1\n");
  }

  double read(const QString& text) const {
    const auto source = parseSensorSource(text);
    if (!source) return -9999;
    return makeTemperatureSource(*source, 1, {root(), 5000ms})->read([] {});
  }
};

}  // namespace

TEST(SysfsThermometers, HardwareMonitoringSourcesFindTheirFile) {
  const Tree tree;
  const struct {
    QString source;
    double expected;
  } cases[] = {
      {"hwmon:acpitz", 27.8},
      {"hwmon:coretemp", 45.0},  // a chip alone: its first thermometer
      {"hwmon:coretemp/temp2", 43.0},
      {"hwmon:coretemp/temp10", 41.0},  // temp10 is not temp1
      {"hwmon:coretemp/Core 8", 41.0},  // by label
      {"hwmon:coretemp#2", 52.0},       // the second chip of the name, by hwmon number
      {"hwmon:coretemp#2/Package id 1", 52.0},
      {"hwmon:nvme", 36.85},  // temp1 comes first, whatever the listing order
      {"hwmon:nvme/Sensor 1", 38.85},
      {"hwmon:drivetemp", -5.0},
      {tree.path("class/hwmon/hwmon2/temp2_input"), 38.85},
      // Missing: chip, chip number, thermometer, label, file.
      {"hwmon:k10temp", NoReading},
      {"hwmon:coretemp#3", NoReading},
      {"hwmon:coretemp/temp3", NoReading},
      {"hwmon:coretemp/Core 9", NoReading},
      {tree.path("class/hwmon/hwmon2/temp7_input"), NoReading},
      // Empty, not a number, trailing rubbish.
      {"hwmon:broken/temp1", NoReading},
      {"hwmon:broken/temp2", NoReading},
      {"hwmon:broken/temp3", NoReading},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(tree.read(c.source), c.expected) << c.source.toStdString();
}

TEST(SysfsThermometers, AHardwareMonitorThatMovesIsFoundAgain) {
  const Tree tree;
  auto thermometer = hwmonThermometer(tree.root(), {{}, "nvme", 1, "Composite"});
  EXPECT_EQ(thermometer->readNow(), 36.85);
  // The driver is reloaded and comes back under another number.
  QDir(tree.path("class/hwmon/hwmon2")).removeRecursively();
  EXPECT_EQ(thermometer->readNow(), NoReading);
  tree.hwmon(7, "nvme");
  tree.hwmonTemp(7, 1, "30125\n", "Composite");
  EXPECT_EQ(thermometer->readNow(), 30.125);
}

TEST(SysfsThermometers, OneWireReadingsNeedAGoodCrc) {
  const Tree tree;
  const struct {
    QString source;
    double expected;
  } cases[] = {
      {"w1:28-0000012345ab", 21.437},    {"w1:28-0000012345AB", 21.437},
      {"w1:10-000801b5e0a2", -10.125},   {"w1:28-00000badc0de", NoReading},  // CRC NO
      {"w1:28-000000000000", NoReading},                                     // not on the bus
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(tree.read(c.source), c.expected) << c.source.toStdString();

  const struct {
    const char* text;
    std::optional<long> milli;
  } files[] = {
      {"72 01 4b 46 7f ff 0e 10 57 : crc=57 YES\n72 01 4b 46 7f ff 0e 10 57 t=23125\n", 23125},
      {"72 01 4b 46 7f ff 0e 10 57 : crc=57 YES\n72 01 4b 46 7f ff 0e 10 57 t=-125\n", -125},
      {"72 01 4b 46 7f ff 0e 10 57 : crc=57 NO\n72 01 4b 46 7f ff 0e 10 57 t=23125\n", std::nullopt},
      {"72 01 4b 46 7f ff 0e 10 57 : crc=57 YES\n72 01 4b 46 7f ff 0e 10 57\n", std::nullopt},
      {"72 01 4b 46 7f ff 0e 10 57 : crc=57 YES\n72 01 4b 46 7f ff 0e 10 57 t=\n", std::nullopt},
      {"72 01 4b 46 7f ff 0e 10 57 : crc=57 YES", std::nullopt},  // cut short
      {"", std::nullopt},
  };
  for (const auto& f : files) EXPECT_EQ(parseW1Slave(f.text), f.milli) << f.text;
}

TEST(SysfsThermometers, ADs18b20sPowerOnValueIsNoReadingOnlyFirst) {
  const Tree tree;
  const QString id = QStringLiteral("28-0000012345ab");
  tree.oneWire(id, FakeSysfs::w1Slave(85000));
  auto thermometer = oneWireThermometer(tree.root(), id);
  EXPECT_EQ(thermometer->readNow(), NoReading);  // the value it holds from power-on
  EXPECT_EQ(thermometer->readNow(), 85.0);       // afterwards it is a real 85 °C
  tree.oneWire(id, FakeSysfs::w1Slave(22000));
  EXPECT_EQ(thermometer->readNow(), 22.0);

  // Unplugged and plugged in again: its first value is a first value again.
  QDir(tree.path("bus/w1/devices/" + id)).removeRecursively();
  EXPECT_EQ(thermometer->readNow(), NoReading);
  tree.oneWire(id, FakeSysfs::w1Slave(85000));
  EXPECT_EQ(thermometer->readNow(), NoReading);
  EXPECT_EQ(thermometer->readNow(), 85.0);

  // A first value of anything else counts.
  auto other = oneWireThermometer(tree.root(), QStringLiteral("10-000801b5e0a2"));
  EXPECT_EQ(other->readNow(), -10.125);
}

TEST(SysfsThermometers, TheNewerTemperatureFileIsReadWherePresent) {
  const Tree tree;
  const QString id = QStringLiteral("28-0000012345ab");
  tree.write("bus/w1/devices/" + id + "/temperature", "19750\n");
  auto thermometer = oneWireThermometer(tree.root(), id);
  EXPECT_EQ(thermometer->readNow(), 19.75);
  tree.write("bus/w1/devices/" + id + "/temperature", "");  // the kernel's CRC retries failed
  EXPECT_EQ(thermometer->readNow(), NoReading);
  tree.remove("bus/w1/devices/" + id + "/temperature");  // an older kernel: w1_slave only
  EXPECT_EQ(thermometer->readNow(), 21.437);
}

TEST(SysfsThermometers, AReadThatHangsIsAbandonedAtTheDeadline) {
  const Tree tree;
  const QString id = QStringLiteral("28-0000deadb0b5");
  const QString slave = tree.path("bus/w1/devices/" + id + "/w1_slave");
  QDir().mkpath(QFileInfo(slave).path());
  // Opening a pipe with no writer blocks, as a read on a dead bus does.
  ASSERT_EQ(mkfifo(QFile::encodeName(slave).constData(), 0600), 0);
  auto source = makeTemperatureSource(*parseSensorSource("w1:" + id), 1, {tree.root(), 50ms});

  EXPECT_EQ(source->read([] {}), NoReading);
  // Still stuck: refused at once rather than piled up behind it.
  EXPECT_EQ(source->read([] {}), NoReading);

  // The bus comes back: the stuck read ends with the writer's value, and the
  // next read gets a fresh one.
  {
    QFile writer(slave);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write(FakeSysfs::w1Slave(20500));
  }
  tree.remove("bus/w1/devices/" + id + "/w1_slave");
  tree.oneWire(id, FakeSysfs::w1Slave(20625));
  // Until the stuck helper has finished, with room for a busy machine.
  double reading = NoReading;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (reading == NoReading && std::chrono::steady_clock::now() < deadline) {
    reading = source->read([] {});
    if (reading == NoReading) std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(reading, 20.625);
}

TEST(BlockingCall, ACallPastItsDeadlineIsLeftToFinishOnItsOwn) {
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  {
    BlockingCall call;
    EXPECT_EQ(call.run([] { return 1.5; }, 5s), 1.5);
    EXPECT_EQ(call.run([]() -> double { throw std::runtime_error("unreadable"); }, 5s), std::nullopt);
    EXPECT_EQ(call.run(
                  [started, release] {
                    started->store(true);
                    while (!release->load()) std::this_thread::sleep_for(1ms);
                    return 2.0;
                  },
                  10ms),
              std::nullopt);
    EXPECT_TRUE(started->load());
    EXPECT_EQ(call.run([] { return 3.0; }, 10ms), std::nullopt);
    // Destroyed while its helper is still stuck: the helper is let go.
  }
  release->store(true);
}
