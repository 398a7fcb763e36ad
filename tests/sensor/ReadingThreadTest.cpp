#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "sensor/Ds1621Simulator.h"
#include "sensor/FakeSysfs.h"
#include "sensor/SensorReader.h"
#include "sensor/SensorResultPrinter.h"
#include "sensor/SysfsThermometers.h"

using namespace std::chrono_literals;

namespace {

constexpr int Bound = 20000;

int threadCount() { return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).count()) - 2; }

// One sensor that asks for its next reading as soon as one comes.
struct Sensor {
  explicit Sensor(SensorSources sources, std::chrono::milliseconds conversionWait = 0ms)
      : reader(std::move(sources), conversionWait) {
    QObject::connect(&reader, &SensorReader::readingReady, [this](const SensorResult& result) {
      results.push_back(result);
      if (keepGoing) reader.requestReading();
    });
  }
  int good() const {
    int n = 0;
    for (const SensorResult& r : results) n += r.ok();
    return n;
  }

  SensorReader reader;
  std::vector<SensorResult> results;
  bool keepGoing = true;
};

SensorSources fileOf(const QString& input, std::chrono::milliseconds deadline = 1000ms) {
  return [input, deadline](int) { return fileSource(hwmonThermometer({}, {input, {}, 1, {}}), deadline); };
}

}  // namespace

// Fifty sensors on the one reading thread, one of them stuck in the kernel:
// the others go on, it gives time-outs, and the threads do not grow with the
// sensors.
TEST(ReadingThread, OneStuckSourceOfFiftyHoldsUpNoneOfTheOthers) {
  FakeSysfs tree;
  for (int n = 0; n < 49; ++n) tree.hwmonTemp(n, 1, QByteArray::number(20000 + n * 125) + '\n');
  const QString stuckInput = tree.path("class/hwmon/hwmon49/temp1_input");
  QDir().mkpath(QFileInfo(stuckInput).path());
  // Opening a pipe with no writer blocks, as a read on a dead bus does.
  ASSERT_EQ(mkfifo(QFile::encodeName(stuckInput).constData(), 0600), 0);
  const int threadsBefore = threadCount();

  std::vector<std::unique_ptr<Sensor>> sensors;
  auto stuck = std::make_unique<Sensor>(fileOf(stuckInput, 200ms));
  ASSERT_TRUE(stuck->reader.requestReading());
  for (int n = 0; n < 49; ++n) {
    sensors.push_back(std::make_unique<Sensor>(
        fileOf(tree.path(QStringLiteral("class/hwmon/hwmon%1/temp1_input").arg(n)))));
    ASSERT_TRUE(sensors.back()->reader.requestReading());
  }

  // Each of the 49 reads twenty times while the stuck one's first read has not returned.
  const auto allRead = [&] {
    for (const auto& s : sensors)
      if (s->good() < 20) return false;
    return stuck->results.size() >= 3;
  };
  EXPECT_TRUE(QTest::qWaitFor(allRead, Bound));
  for (std::size_t n = 0; n < sensors.size(); ++n) {
    ASSERT_FALSE(sensors[n]->results.empty());
    EXPECT_EQ(sensors[n]->results.front().celsius, 20.0 + n * 0.125) << n;
    EXPECT_EQ(sensors[n]->good(), static_cast<int>(sensors[n]->results.size())) << n;
  }
  for (const SensorResult& r : stuck->results) EXPECT_EQ(r, SensorResult::failed("time-out"));
  // The reading thread, its watchdog and the one thread stuck in the kernel.
  EXPECT_LE(threadCount() - threadsBefore, 3);

  // The bus answers: the stuck read returns and the source reads again.
  {
    QFile writer(stuckInput);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("31000\n");
  }
  tree.remove("class/hwmon/hwmon49/temp1_input");
  tree.hwmonTemp(49, 1, "32000\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return stuck->good() > 0; }, Bound));
  EXPECT_EQ(stuck->results.back().celsius, 32.0);
  for (auto& s : sensors) s->keepGoing = false;
  stuck->keepGoing = false;
  sensors.clear();
  stuck.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() <= threadsBefore; }, Bound));
}

// A DS1621's conversion wait leaves the thread to the other sensors, and
// destroying its reader during the wait lets it go at once.
TEST(ReadingThread, AConversionWaitHoldsUpNoOtherSensor) {
  FakeSysfs tree;
  tree.hwmonTemp(0, 1, "25000\n");
  auto chip = std::make_unique<Sensor>(ModemLinesFactory([](int port) {
                                         auto sim = std::make_unique<Ds1621Simulator>(port, 0ms);
                                         sim->setTemperature(21.5);
                                         return sim;
                                       }),
                                       60s);
  Sensor file(fileOf(tree.path("class/hwmon/hwmon0/temp1_input")));
  ASSERT_TRUE(chip->reader.requestReading());
  ASSERT_TRUE(file.reader.requestReading());
  EXPECT_TRUE(QTest::qWaitFor([&] { return file.good() >= 50; }, Bound));
  EXPECT_TRUE(chip->results.empty());
  EXPECT_TRUE(chip->reader.isBusy());
  file.keepGoing = false;
  chip.reset();

  // The thread is free for a new reader at once.
  Sensor quick(ModemLinesFactory([](int port) {
                 auto sim = std::make_unique<Ds1621Simulator>(port, 0ms);
                 sim->setTemperature(-3.25);
                 return sim;
               }),
               0ms);
  quick.keepGoing = false;
  QSignalSpy spy(&quick.reader, &SensorReader::readingReady);
  ASSERT_TRUE(quick.reader.requestReading());
  ASSERT_TRUE(spy.wait(Bound));
  EXPECT_EQ(quick.results.back().celsius, -3.25);
}
