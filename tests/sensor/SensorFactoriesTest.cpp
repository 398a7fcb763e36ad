/*
 * Checks how the sensor factories build port lines and how serial ports are listed. Real ports
 * always come wrapped in a LineChangeFilter, and a device chosen for a port replaces that port's
 * default name from deviceNameFor. Simulated chips either hold a given temperature or follow
 * driftingCelsius. The listing tests feed formatSerialPorts with entries built by hand and, on
 * Linux, with entries that availableSerialPorts reads from a fake sysfs tree of tty class links.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingLines.h"
#include "sensor/Ds1621.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/FakeSysfs.h"
#include "sensor/SensorFactories.h"
#include "sensor/SerialPortLines.h"
#include "sensor/SerialPortList.h"

TEST(SensorFactories, ChosenDevicesReplaceThePlatformPorts) {
  std::vector<std::pair<int, QString>> made;
  // The second argument replaces the device opener; it records each port and device pair it is
  // given and returns a bare recorder numbered with that port.
  auto factory = serialPortFactory({{2, "/some/device"}}, [&made](int port, const QString& device) {
    made.emplace_back(port, device);
    return std::make_unique<RecordingLines>(nullptr, port);
  });
  for (int port : {1, 2, 3}) {
    auto lines = factory(port);
    EXPECT_EQ(lines->portNumber(), port);
    // Real ports skip unchanged line writes, whatever device they use.
    EXPECT_NE(dynamic_cast<LineChangeFilter*>(lines.get()), nullptr);
  }
  // Only port 2 has a chosen device, so ports 1 and 3 keep their default names.
  const std::vector<std::pair<int, QString>> expected{
      {1, SerialPortLines::deviceNameFor(1)}, {2, "/some/device"}, {3, SerialPortLines::deviceNameFor(3)}};
  EXPECT_EQ(made, expected);

  // Without simulation the descriptions are device names, with port 3's chosen device in place of
  // its default; with simulation every one of the three ports gets the same text, whatever devices
  // were chosen.
  EXPECT_EQ(
      portDescriptions(false, {{3, "/dev/ttyUSB0"}}),
      (QStringList{SerialPortLines::deviceNameFor(1), SerialPortLines::deviceNameFor(2), "/dev/ttyUSB0"}));
  EXPECT_EQ(portDescriptions(true, {{3, "/dev/ttyUSB0"}}), QStringList(3, "a simulated DS1621"));
}

TEST(SensorFactories, AMissingDeviceCannotBeOpened) {
  // Building the lines does not touch the device; the failure shows only at open, which throws
  // PortError and leaves the port closed.
  auto lines = serialPortFactory({{1, "/nonexistent/ostrela-port"}})(1);
  EXPECT_THROW(lines->open(), PortError);
  EXPECT_FALSE(lines->isOpen());
}

TEST(SerialPortList, OneTabSeparatedLinePerPort) {
  const QList<SerialPortEntry> ports{
      {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A12BC3", 0x0403, 0x6001},
      {"/dev/ttyS0", "", "", "", std::nullopt, std::nullopt},
      {"/dev/ttyACM0", "  two\nlines ", "Maker", "", 0x2341, std::nullopt},
  };
  EXPECT_EQ(formatSerialPorts(ports),
            "DEVICE\tDESCRIPTION\tMANUFACTURER\tSERIAL NUMBER\tUSB ID\n"
            "/dev/ttyUSB0\tFT232R USB UART\tFTDI\tA12BC3\t0403:6001\n"
            "/dev/ttyS0\t-\t-\t-\t-\n"
            "/dev/ttyACM0\ttwo lines\tMaker\t-\t2341:????\n");
  // An empty list gives a message line instead of a header.
  EXPECT_EQ(formatSerialPorts({}), "No serial ports found.\n");
}

#ifdef Q_OS_LINUX
// The ports as sysfs shows them: a fitted legacy UART, an absent one, a
// console, and USB adapters whose details come from the device above them.
TEST(SerialPortList, ThePortsAreReadFromSysfs) {
  FakeSysfs sys;
  // Each sysfs class entry is a symlink into the devices tree, so the target directory and the
  // link's parent are made first.
  auto link = [&](const QString& target, const QString& name) {
    QDir().mkpath(sys.path(target));
    QDir().mkpath(QFileInfo(sys.path(name)).path());
    ASSERT_TRUE(QFile::link(sys.path(target), sys.path(name))) << name.toStdString();
  };
  // With the legacy driver bound, ttyS0 (type 4) is listed and ttyS1 (type 0) is left out; tty0
  // has no device link and is left out too.
  sys.write("bus/platform/drivers/serial8250/bind", "");
  for (const char* uart : {"ttyS0", "ttyS1"}) {
    link(QStringLiteral("devices/platform/serial8250/tty/") + uart, QStringLiteral("class/tty/") + uart);
    link("devices/platform/serial8250", QStringLiteral("class/tty/%1/device").arg(uart));
  }
  link("bus/platform/drivers/serial8250", "devices/platform/serial8250/driver");
  sys.write("class/tty/ttyS0/type", "4\n");
  sys.write("class/tty/ttyS1/type", "0\n");
  sys.write("class/tty/tty0/dev", "4:0\n");  // a console: no device

  // USB details come from the device directory above the tty's interface, not from the interface
  // itself.
  const QString ftdi = "devices/pci0000:00/usb1/1-2";
  sys.write(ftdi + "/idVendor", "0403\n");
  sys.write(ftdi + "/idProduct", "6001\n");
  sys.write(ftdi + "/manufacturer", "FTDI\n");
  sys.write(ftdi + "/product", "FT232R USB UART\n");
  sys.write(ftdi + "/serial", "A12BC3\n");
  link(ftdi + "/1-2:1.0/ttyUSB0/tty/ttyUSB0", "class/tty/ttyUSB0");
  link(ftdi + "/1-2:1.0/ttyUSB0", "class/tty/ttyUSB0/device");
  const QString acm = "devices/pci0000:00/usb1/1-3";
  sys.write(acm + "/idVendor", "2341\n");
  sys.write(acm + "/idProduct", "zz\n");  // unreadable: unknown
  link(acm + "/1-3:1.0/tty/ttyACM0", "class/tty/ttyACM0");
  link(acm + "/1-3:1.0", "class/tty/ttyACM0/device");

  // The entries come out sorted by device name; the second adapter has no manufacturer, product or
  // serial files, so those columns are "-".
  EXPECT_EQ(formatSerialPorts(availableSerialPorts(sys.root())),
            "DEVICE\tDESCRIPTION\tMANUFACTURER\tSERIAL NUMBER\tUSB ID\n"
            "/dev/ttyACM0\t-\t-\t-\t2341:????\n"
            "/dev/ttyS0\t-\t-\t-\t-\n"
            "/dev/ttyUSB0\tFT232R USB UART\tFTDI\tA12BC3\t0403:6001\n");
  // A root that does not exist yields an empty list rather than an error.
  EXPECT_TRUE(availableSerialPorts(sys.path("missing")).isEmpty());
}
#endif

TEST(SensorFactories, SimulatedSensorsHoldOrDriftTheirTemperature) {
  auto fixed = simulatedSensorFactory(-12.5);
  auto drifting = simulatedSensorFactory(std::nullopt);
  for (int port : {1, 2, 3}) {
    auto lines = fixed(port);
    EXPECT_EQ(lines->portNumber(), port);
    // These casts rely on the simulated factory returning the simulator itself, not a wrapper.
    EXPECT_EQ(static_cast<Ds1621Simulator*>(lines.get())->temperatureNow(), -12.5);
    const double now = static_cast<Ds1621Simulator*>(drifting(port).get())->temperatureNow();
    EXPECT_GE(now, 19.0);
    EXPECT_LE(now, 23.0);
  }
  auto real = serialPortFactory()(2);
  EXPECT_EQ(real->portNumber(), 2);
  EXPECT_NE(dynamic_cast<LineChangeFilter*>(real.get()), nullptr);
}

TEST(SensorFactories, DriftIsGentleAndStaysNear21) {
  double lowest = 100, highest = -100, steepest = 0;
  // Four hours sampled once a second; each sample is compared with the one 60 seconds later, so
  // steepest is the largest change per minute.
  for (int s = 0; s < 4 * 3600; ++s) {
    const double t = driftingCelsius(s);
    lowest = std::min(lowest, t);
    highest = std::max(highest, t);
    steepest = std::max(steepest, std::abs(driftingCelsius(s + 60) - t));
  }
  EXPECT_GE(lowest, 19.0);
  EXPECT_LE(highest, 23.0);
  EXPECT_GT(highest - lowest, 1.0);  // readings do change
  EXPECT_LE(steepest, 0.7);          // per minute
  EXPECT_GT(steepest, 0.1);
}
