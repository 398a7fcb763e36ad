/*
 * Exercises SensorReader, which runs port work through a ModemLinesFactory away from the
 * user-interface thread and hands each SensorResult back by readingReady on the application's
 * thread. Ports puts simulated chips behind RecordingLines and keeps a pointer per port, so each
 * test can inspect the operations and threads that touched a port. readOnce wraps one request and
 * its wait. The cases cover refused overlapping requests, switching ports, a queued close,
 * factories that throw or return null, destruction during a reading and a pseudo terminal without
 * modem lines.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <map>
#include <mutex>

#include "sensor/Ds1621Simulator.h"
#include "sensor/PseudoTerminal.h"
#include "sensor/RecordingLines.h"
#include "sensor/SensorReader.h"
#include "sensor/SensorResultPrinter.h"
#include "sensor/SerialPortLines.h"

using namespace std::chrono_literals;

namespace {

// Milliseconds allowed for each wait on a reading.
constexpr int Bound = 5000;

// Simulated chips on ports 1 and 2 and an empty bus on port 3, each behind a
// recorder. A short conversion, matched by the reader's wait, keeps tests quick.
struct Ports {
  std::mutex mutex;
  // The latest recorder made for each port; the reader owns the objects, and the mutex is there
  // because the map is filled wherever the factory is called and read on the test thread.
  std::map<int, RecordingLines*> made;

  ModemLinesFactory factory() {
    return [this](int port) -> std::unique_ptr<ModemLines> {
      // The PortError's second text is what the reading reports, so port 7 later yields "no such
      // device".
      if (port < 1 || port > 3) throw PortError("no such port", "no such device");
      auto sim = std::make_unique<Ds1621Simulator>(port, 20ms);
      if (port == 1) sim->setTemperature(21.5);
      if (port == 2) sim->setTemperature(-3.25);
      // Port 3 answers as an empty bus with CTS held high, which the reader reports as "bus
      // error".
      if (port == 3) sim->setMode(Ds1621Simulator::Mode::NoDeviceCtsHigh);
      auto lines = std::make_unique<RecordingLines>(std::move(sim));
      std::lock_guard lock(mutex);
      made[port] = lines.get();
      return lines;
    };
  }
  RecordingLines* operator[](int port) {
    std::lock_guard lock(mutex);
    // count is checked first so that asking for an unmade port returns null instead of inserting
    // an entry.
    return made.count(port) ? made[port] : nullptr;
  }
};

SensorResult readOnce(SensorReader& reader) {
  // The spy exists before the request so a quick delivery is not missed; a time-out becomes a
  // failed result that the caller's comparison reports.
  QSignalSpy spy(&reader, &SensorReader::readingReady);
  EXPECT_TRUE(reader.requestReading());
  if (!spy.wait(Bound)) return SensorResult::failed("no reading came");
  return spy.takeFirst().at(0).value<SensorResult>();
}

}  // namespace

TEST(SensorReader, DeliversOneReadingAtATimeOnTheUiThread) {
  Ports ports;
  // The reader's 20 ms wait matches the simulator's 20 ms conversion.
  SensorReader reader(ports.factory(), 20ms);
  EXPECT_EQ(reader.commPort(), 1);
  EXPECT_FALSE(reader.portUsed());

  QThread* deliveredOn = nullptr;
  QObject::connect(&reader, &SensorReader::readingReady, [&] { deliveredOn = QThread::currentThread(); });
  QSignalSpy spy(&reader, &SensorReader::readingReady);
  ASSERT_TRUE(reader.requestReading());
  EXPECT_TRUE(reader.isBusy());
  EXPECT_TRUE(reader.portUsed());
  // While a reading is in flight a second request is refused.
  EXPECT_FALSE(reader.requestReading());
  ASSERT_TRUE(spy.wait(Bound));
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<SensorResult>().celsius, 21.5);
  EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
  EXPECT_FALSE(reader.isBusy());

  // The user-interface thread never touched the port.
  RecordingLines* lines = ports[1];
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->threads.count(QCoreApplication::instance()->thread()), 0u);
  // All port operations happened on one thread, which is not the user-interface thread.
  EXPECT_EQ(lines->threads.size(), 1u);
  // The simulator recorded no breach of its protocol.
  EXPECT_TRUE(static_cast<Ds1621Simulator*>(lines->inner())->violations().isEmpty());

  // Ready for the next one, which reuses the open port.
  EXPECT_EQ(readOnce(reader).celsius, 21.5);
  EXPECT_EQ(lines->count("open"), 1);
}

TEST(SensorReader, SetCommPortClosesTheOldPortAndReadsTheNewOne) {
  Ports ports;
  SensorReader reader(ports.factory(), 20ms);
  EXPECT_EQ(readOnce(reader).celsius, 21.5);

  // Switching ports closes the old one; the new port is made only when the next reading asks for
  // it.
  reader.setCommPort(2);
  EXPECT_EQ(reader.commPort(), 2);
  EXPECT_EQ(readOnce(reader).celsius, -3.25);
  EXPECT_EQ(ports[1]->ops.back(), "close");

  reader.setCommPort(3);
  EXPECT_EQ(readOnce(reader), SensorResult::failed("bus error"));  // nothing on that bus
  EXPECT_EQ(ports[2]->ops.back(), "close");

  reader.setCommPort(7);
  EXPECT_EQ(readOnce(reader), SensorResult::failed("no such device"));  // the factory threw

  reader.setCommPort(1);
  EXPECT_EQ(readOnce(reader).celsius, 21.5);
  // Port 1 was opened again after the switches instead of being kept open.
  EXPECT_EQ(ports[1]->count("open"), 2);
}

TEST(SensorReader, ClosePortIsQueuedBehindTheReading) {
  Ports ports;
  SensorReader reader(ports.factory(), 20ms);
  QSignalSpy spy(&reader, &SensorReader::readingReady);
  ASSERT_TRUE(reader.requestReading());
  // The close is issued while the reading is still running and only takes effect after it.
  reader.closePort();
  ASSERT_TRUE(spy.wait(Bound));
  EXPECT_EQ(readOnce(reader).celsius, 21.5);
  // open, first reading, close, then the second reading opens it again.
  std::vector<std::string> opens;
  for (const auto& op : ports[1]->ops)
    if (op == "open" || op == "close") opens.push_back(op);
  EXPECT_EQ(opens, (std::vector<std::string>{"open", "close", "open"}));
}

TEST(SensorReader, APortThatCannotBeMadeOrOpenedIsNoReading) {
  // Each factory fails in its own way: a PortError reports its second text, a null port reports
  // "no such device" and any other exception reports "bus error".
  const struct {
    ModemLinesFactory factory;
    const char* why;
  } cases[] = {
      {[](int) -> std::unique_ptr<ModemLines> { throw PortError("busy", "device or resource busy"); },
       "device or resource busy"},
      {[](int) -> std::unique_ptr<ModemLines> { return nullptr; }, "no such device"},
      {[](int) -> std::unique_ptr<ModemLines> { throw std::runtime_error("unexpected"); }, "bus error"},
  };
  for (const auto& c : cases) {
    SensorReader reader(c.factory, 0ms);
    EXPECT_EQ(readOnce(reader), SensorResult::failed(c.why));
    // Closing when nothing was opened changes nothing; the next reading fails the same way.
    reader.closePort();  // nothing was ever opened
    EXPECT_EQ(readOnce(reader), SensorResult::failed(c.why));
  }
}

TEST(SensorReader, DestroyingItDuringAReadingStopsCleanly) {
  Ports ports;
  bool delivered = false;
  {
    // The 60 s wait keeps the reading unfinished when the reader is destroyed at the end of this
    // block.
    SensorReader reader(ports.factory(), 60s);
    QObject::connect(&reader, &SensorReader::readingReady, [&] { delivered = true; });
    ASSERT_TRUE(reader.requestReading());
  }
  // Any delivery still queued would run here, so delivered staying false shows that none was sent.
  QCoreApplication::processEvents();
  EXPECT_FALSE(delivered);
}

TEST(SensorReader, ARealPortWhoseReadingFailsIsLetGoForTheNextReading) {
  PseudoTerminal tty;
  ASSERT_TRUE(tty.ok());
  const QString device = tty.deviceName();
  // Opening the same device with a second SerialPortLines succeeds only once the reader no longer
  // holds it.
  auto openElsewhere = [&device] {
    SerialPortLines other(1, device);
    try {
      other.open();
    } catch (const PortError&) {
      return false;
    }
    return true;
  };
  SensorReader reader(
      [device](int port) -> std::unique_ptr<ModemLines> {
        return std::make_unique<LineChangeFilter>(std::make_unique<SerialPortLines>(port, device));
      },
      0ms);
  // The terminal opens but has no modem lines: the reading fails without
  // hanging the worker, and lets the port go for the next one to open afresh.
  EXPECT_EQ(readOnce(reader), SensorResult::failed("not a serial port"));
  EXPECT_TRUE(openElsewhere());
  EXPECT_EQ(readOnce(reader), SensorResult::failed("not a serial port"));
  EXPECT_TRUE(openElsewhere());
}
