#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <chrono>
#include <thread>

#include "sensor/BlockingCall.h"
#include "sensor/FakeSysfs.h"
#include "sensor/SensorReader.h"
#include "sensor/SensorResultPrinter.h"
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

  SensorResult read(const QString& text) const {
    const auto source = parseSensorSource(text);
    if (!source) return SensorResult::failed("not a source");
    return makeTemperatureSource(*source, 1, {root(), 5000ms})->read([] {});
  }
};

const SensorResult MissingFile = SensorResult::failed("missing file");

// A source read as the program reads it: on the reading thread, under its deadline.
class ReadOnThread {
 public:
  explicit ReadOnThread(std::unique_ptr<TemperatureSource> source)
      : reader_([held = std::make_shared<std::unique_ptr<TemperatureSource>>(std::move(source))](int) {
          return std::move(*held);
        }) {}
  SensorResult read() {
    QSignalSpy spy(&reader_, &SensorReader::readingReady);
    if (!reader_.requestReading() || !spy.wait(30000)) return SensorResult::failed("no reading came");
    return spy.takeFirst().at(0).value<SensorResult>();
  }

 private:
  SensorReader reader_;
};

}  // namespace

TEST(SysfsThermometers, HardwareMonitoringSourcesFindTheirFile) {
  const Tree tree;
  const struct {
    QString source;
    SensorResult expected;
  } cases[] = {
      {"hwmon:acpitz", SensorResult::of(27.8)},
      {"hwmon:coretemp", SensorResult::of(45.0)},  // a chip alone: its first thermometer
      {"hwmon:coretemp/temp2", SensorResult::of(43.0)},
      {"hwmon:coretemp/temp10", SensorResult::of(41.0)},  // temp10 is not temp1
      {"hwmon:coretemp/Core 8", SensorResult::of(41.0)},  // by label
      {"hwmon:coretemp#2", SensorResult::of(52.0)},       // the second chip of the name, by hwmon number
      {"hwmon:coretemp#2/Package id 1", SensorResult::of(52.0)},
      {"hwmon:nvme", SensorResult::of(36.85)},  // temp1 comes first, whatever the listing order
      {"hwmon:nvme/Sensor 1", SensorResult::of(38.85)},
      {"hwmon:drivetemp", SensorResult::of(-5.0)},
      {tree.path("class/hwmon/hwmon2/temp2_input"), SensorResult::of(38.85)},
      // Missing: chip, chip number, thermometer, label, file.
      {"hwmon:k10temp", MissingFile},
      {"hwmon:coretemp#3", MissingFile},
      {"hwmon:coretemp/temp3", MissingFile},
      {"hwmon:coretemp/Core 9", MissingFile},
      {tree.path("class/hwmon/hwmon2/temp7_input"), MissingFile},
      // Empty, not a number, trailing rubbish.
      {"hwmon:broken/temp1", SensorResult::failed(R"(unparsable value "")")},
      {"hwmon:broken/temp2", SensorResult::failed(R"(unparsable value "hot")")},
      {"hwmon:broken/temp3", SensorResult::failed(R"(unparsable value "45000 46000")")},
  };
  for (const auto& c : cases) EXPECT_EQ(tree.read(c.source), c.expected) << c.source.toStdString();
}

TEST(SysfsThermometers, AHardwareMonitorThatMovesIsFoundAgain) {
  const Tree tree;
  auto thermometer = hwmonThermometer(tree.root(), {{}, "nvme", 1, "Composite"});
  EXPECT_EQ(thermometer->readNow().celsius, 36.85);
  // The driver is reloaded and comes back under another number.
  QDir(tree.path("class/hwmon/hwmon2")).removeRecursively();
  EXPECT_EQ(thermometer->readNow(), MissingFile);
  tree.hwmon(7, "nvme");
  tree.hwmonTemp(7, 1, "30125\n", "Composite");
  EXPECT_EQ(thermometer->readNow().celsius, 30.125);
}

// The same through the source, which keeps its file open between readings.
TEST(SysfsThermometers, ASourceKeepingItsFileOpenSeesItGoAndFindsItAgain) {
  const Tree tree;
  auto source = makeTemperatureSource(*parseSensorSource("hwmon:nvme/Composite"), 1, {tree.root(), 5000ms});
  EXPECT_EQ(source->read([] {}).celsius, 36.85);
  tree.hwmonTemp(2, 1, "37000\n", "Composite");
  EXPECT_EQ(source->read([] {}).celsius, 37.0);
  QDir(tree.path("class/hwmon/hwmon2")).removeRecursively();
  EXPECT_EQ(source->read([] {}), MissingFile);
  tree.hwmon(7, "nvme");
  tree.hwmonTemp(7, 1, "30125\n", "Composite");
  EXPECT_EQ(source->read([] {}).celsius, 30.125);
}

TEST(SysfsThermometers, OneWireReadingsNeedAGoodCrc) {
  const Tree tree;
  const struct {
    QString source;
    SensorResult expected;
  } cases[] = {
      {"w1:28-0000012345ab", SensorResult::of(21.437)},
      {"w1:28-0000012345AB", SensorResult::of(21.437)},
      {"w1:10-000801b5e0a2", SensorResult::of(-10.125)},
      {"w1:28-00000badc0de", SensorResult::failed("CRC error")},
      {"w1:28-000000000000", MissingFile},  // not on the bus
  };
  for (const auto& c : cases) EXPECT_EQ(tree.read(c.source), c.expected) << c.source.toStdString();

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

// Refused as the first value after the start, a restart or a failure; a real
// 85 °C at any other time.
TEST(SysfsThermometers, ADs18b20sPowerOnValueIsRefusedAfterAStartOrAFailure) {
  const Tree tree;
  const QString id = QStringLiteral("28-0000012345ab");
  const SensorResult powerOn = SensorResult::failed("power-on value");
  tree.oneWire(id, FakeSysfs::w1Slave(85000));
  auto thermometer = oneWireThermometer(tree.root(), id);
  EXPECT_EQ(thermometer->readNow(), powerOn);       // the value it holds from power-on
  EXPECT_EQ(thermometer->readNow().celsius, 85.0);  // afterwards it is a real 85 °C
  tree.oneWire(id, FakeSysfs::w1Slave(22000));
  EXPECT_EQ(thermometer->readNow().celsius, 22.0);

  // Unplugged and plugged in again: its first value is a first value again.
  QDir(tree.path("bus/w1/devices/" + id)).removeRecursively();
  EXPECT_EQ(thermometer->readNow(), MissingFile);
  tree.oneWire(id, FakeSysfs::w1Slave(85000));
  EXPECT_EQ(thermometer->readNow(), powerOn);
  EXPECT_EQ(thermometer->readNow().celsius, 85.0);

  // A failed read in between, the device still there (a brown-out on the bus).
  tree.oneWire(id, FakeSysfs::w1Slave(85000, false));
  EXPECT_EQ(thermometer->readNow(), SensorResult::failed("CRC error"));
  tree.oneWire(id, FakeSysfs::w1Slave(85000));
  EXPECT_EQ(thermometer->readNow(), powerOn);
  EXPECT_EQ(thermometer->readNow().celsius, 85.0);

  // The source closed and opened again.
  auto source = makeTemperatureSource(*parseSensorSource("w1:" + id), 1, {tree.root(), 5000ms});
  EXPECT_EQ(source->read([] {}), powerOn);
  EXPECT_EQ(source->read([] {}).celsius, 85.0);
  source->close();
  EXPECT_EQ(source->read([] {}), powerOn);
  EXPECT_EQ(source->read([] {}).celsius, 85.0);

  // A first value of anything else counts.
  auto other = oneWireThermometer(tree.root(), QStringLiteral("10-000801b5e0a2"));
  EXPECT_EQ(other->readNow().celsius, -10.125);
}

// What a value file holds, as the reading it gives or why it gives none.
TEST(SysfsThermometers, AValueFileGivesAReadingOrSaysWhyNot) {
  const Tree tree;
  const SensorResult implausible = SensorResult::failed("implausible value");
  const struct {
    QByteArray hwmon;
    SensorResult expected;
  } cases[] = {
      {"41000\n", SensorResult::of(41.0)},
      {"1000000\n", SensorResult::of(1000.0)},  // hot, but no failure
      {"-273150\n", SensorResult::of(-273.15)},
      {"0\n", SensorResult::of(0.0)},
      {"-274000\n", implausible},  // ACPI's mark for no value
      {"-300000\n", implausible},
      {"1000001\n", implausible},
      {"9223372036854775807\n", implausible},
      {"99999999999999999999\n", implausible},  // past any long
      {"abc\n", SensorResult::failed(R"(unparsable value "abc")")},
      {"  4\t2\x07\x1b[0m\n", SensorResult::failed(R"(unparsable value "42[0m")")},
      {"not a temperature but a sentence\n",
       SensorResult::failed(R"(unparsable value "not a temperature bu...")")},
  };
  for (const auto& c : cases) {
    tree.hwmonTemp(4, 1, c.hwmon);
    EXPECT_EQ(tree.read("hwmon:broken/temp1"), c.expected) << c.hwmon.toStdString();
  }

  tree.remove("class/hwmon/hwmon4/temp1_input");
  EXPECT_EQ(tree.read("hwmon:broken/temp1"), MissingFile);
  EXPECT_EQ(tree.read(tree.path("class/hwmon/hwmon4/temp1_input")), MissingFile);

  const struct {
    QByteArray w1Slave;
    SensorResult expected;
  } slaves[] = {
      {FakeSysfs::w1Slave(23125), SensorResult::of(23.125)},
      {FakeSysfs::w1Slave(23125, false), SensorResult::failed("CRC error")},
      {FakeSysfs::w1Slave(-274000), implausible},
      {"72 01 4b 46 7f ff 0e 10 57 : crc=57 YES\n",
       SensorResult::failed(R"(unparsable value "72 01 4b 46 7f ff 0e...")")},
  };
  const QString id = QStringLiteral("28-0000c0ffee00");
  for (const auto& c : slaves) {
    tree.oneWire(id, c.w1Slave);
    EXPECT_EQ(tree.read("w1:" + id), c.expected) << c.w1Slave.toStdString();
  }

  tree.hwmonTemp(4, 1, "41000\n");
  const QString input = tree.path("class/hwmon/hwmon4/temp1_input");
  ASSERT_TRUE(QFile::setPermissions(input, QFileDevice::Permissions()));
  if (QFile(input).open(QIODevice::ReadOnly)) GTEST_SKIP() << "running as root: every file is readable";
  EXPECT_EQ(tree.read(input), SensorResult::failed("permission denied"));
  EXPECT_EQ(tree.read("hwmon:broken/temp1"), SensorResult::failed("permission denied"));
}

TEST(SysfsThermometers, TheNewerTemperatureFileIsReadWherePresent) {
  const Tree tree;
  const QString id = QStringLiteral("28-0000012345ab");
  tree.write("bus/w1/devices/" + id + "/temperature", "19750\n");
  auto thermometer = oneWireThermometer(tree.root(), id);
  EXPECT_EQ(thermometer->readNow().celsius, 19.75);
  tree.write("bus/w1/devices/" + id + "/temperature", "");  // the kernel's CRC retries failed
  EXPECT_EQ(thermometer->readNow(), SensorResult::failed(R"(unparsable value "")"));
  tree.remove("bus/w1/devices/" + id + "/temperature");  // an older kernel: w1_slave only
  EXPECT_EQ(thermometer->readNow().celsius, 21.437);
}

TEST(SysfsThermometers, AReadThatHangsIsAbandonedAtTheDeadline) {
  const Tree tree;
  const QString id = QStringLiteral("28-0000deadb0b5");
  const QString slave = tree.path("bus/w1/devices/" + id + "/w1_slave");
  QDir().mkpath(QFileInfo(slave).path());
  // Opening a pipe with no writer blocks, as a read on a dead bus does.
  ASSERT_EQ(mkfifo(QFile::encodeName(slave).constData(), 0600), 0);
  ReadOnThread source(makeTemperatureSource(*parseSensorSource("w1:" + id), 1, {tree.root(), 50ms, 50ms}));

  EXPECT_EQ(source.read(), SensorResult::failed("time-out"));
  // Still stuck: refused at once rather than piled up behind it.
  EXPECT_EQ(source.read(), SensorResult::failed("time-out"));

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
  SensorResult reading = SensorResult::failed("time-out");
  // The reading below says whether it came in time.
  static_cast<void>(QTest::qWaitFor(
      [&] {
        reading = source.read();
        return reading.why != "time-out";
      },
      30000));
  EXPECT_EQ(reading.celsius, 20.625);
}

// A DS18B20 takes its time (a conversion and a retry by the kernel: about
// 1.6 s): within 2.5 s it is a reading, later a time-out.
TEST(SysfsThermometers, AOneWireReadGetsTwoAndAHalfSeconds) {
  const struct {
    std::chrono::milliseconds answerAfter;
    const char* why;
  } cases[] = {{1600ms, ""}, {3000ms, "time-out"}};
  for (const auto& c : cases) {
    const Tree tree;
    const QString id = QStringLiteral("28-0000deadb0b6");
    const QString slave = tree.path("bus/w1/devices/" + id + "/w1_slave");
    QDir().mkpath(QFileInfo(slave).path());
    ASSERT_EQ(mkfifo(QFile::encodeName(slave).constData(), 0600), 0);
    std::thread bus([&] {
      std::this_thread::sleep_for(c.answerAfter);
      QFile writer(slave);
      if (writer.open(QIODevice::WriteOnly)) writer.write(FakeSysfs::w1Slave(20500));
    });
    ReadOnThread source(makeTemperatureSource(*parseSensorSource("w1:" + id), 1, {tree.root()}));
    const SensorResult result = source.read();
    bus.join();
    EXPECT_EQ(result.why, c.why) << c.answerAfter.count() << " ms";
  }
}

TEST(BlockingCall, ACallPastItsDeadlineIsLeftToFinishOnItsOwn) {
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  {
    BlockingCall<double> call;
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
