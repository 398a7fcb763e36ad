/*
 * Checks the text form of a sensor source from end to end. Each accepted spelling must parse to
 * the expected SensorSource, write back as one canonical text, and parse again to the same value.
 * Bad text must be refused with a message naming the problem. Later tests check the names and
 * models shown for sources and ports, that each port number gets a reader of its kind, and the
 * sensor list built from a FakeSysfs tree, including files that block and lines emitted chunk by
 * chunk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sensor/Ds1621.h"
#include "sensor/FakeSysfs.h"
#include "sensor/I2cDevSource.h"
#include "sensor/SensorList.h"
#include "sensor/SensorSource.h"
#include "sensor/SerialPortLines.h"

namespace {

using Kind = SensorSource::Kind;

// Builds an expected SensorSource in one call, with the arguments in field order. The tables pass
// 0x48 and 1 for every kind, so the parser must leave address and chipIndex at those values
// whenever the text gives none.
SensorSource made(Kind kind, QString device, int address, QString chip, int index, QString sensor,
                  QString id) {
  SensorSource s;
  s.kind = kind;
  s.device = std::move(device);
  s.address = address;
  s.chip = std::move(chip);
  s.chipIndex = index;
  s.sensor = std::move(sensor);
  s.id = std::move(id);
  return s;
}

// Sets OSTRELA_SYSFS_ROOT for one test.
struct SysfsRootFor {
  // The destructor removes the variable rather than restoring any earlier value, so two of these
  // must not overlap.
  explicit SysfsRootFor(const QString& root) { qputenv("OSTRELA_SYSFS_ROOT", root.toUtf8()); }
  ~SysfsRootFor() { qunsetenv("OSTRELA_SYSFS_ROOT"); }
};

}  // namespace

TEST(SensorSource, ReadsEveryFormAndWritesItBack) {
  // Worked cases of canonical writing: "@0x4A" comes back lower-case, "@0x48" is dropped, "@73" is
  // read as decimal 73 (0x49) and written in hex, "#1" is dropped, and a w1 id is trimmed and
  // lower-cased.
  const struct {
    QString text;
    SensorSource source;
    QString written;  // the canonical text, when it differs
  } cases[] = {
      {"/dev/ttyUSB0", made(Kind::Serial, "/dev/ttyUSB0", 0x48, {}, 1, {}, {}), {}},
      {"COM3", made(Kind::Serial, "COM3", 0x48, {}, 1, {}, {}), {}},
      {"i2c:/dev/i2c-1", made(Kind::I2c, "/dev/i2c-1", 0x48, {}, 1, {}, {}), {}},
      {"i2c:/dev/i2c-1@0x4f", made(Kind::I2c, "/dev/i2c-1", 0x4F, {}, 1, {}, {}), {}},
      {"i2c:/dev/i2c-1@0x4A", made(Kind::I2c, "/dev/i2c-1", 0x4A, {}, 1, {}, {}), "i2c:/dev/i2c-1@0x4a"},
      {"i2c:/dev/i2c-1@0x48", made(Kind::I2c, "/dev/i2c-1", 0x48, {}, 1, {}, {}), "i2c:/dev/i2c-1"},
      {"i2c:/dev/i2c-1@73", made(Kind::I2c, "/dev/i2c-1", 0x49, {}, 1, {}, {}), "i2c:/dev/i2c-1@0x49"},
      {"hwmon:coretemp", made(Kind::Hwmon, {}, 0x48, "coretemp", 1, {}, {}), {}},
      {"hwmon:coretemp/temp3", made(Kind::Hwmon, {}, 0x48, "coretemp", 1, "temp3", {}), {}},
      {"hwmon:coretemp#2/Package id 1", made(Kind::Hwmon, {}, 0x48, "coretemp", 2, "Package id 1", {}), {}},
      {"hwmon:nvme#1", made(Kind::Hwmon, {}, 0x48, "nvme", 1, {}, {}), "hwmon:nvme"},
      {"/sys/class/hwmon/hwmon3/temp1_input",
       made(Kind::Hwmon, "/sys/class/hwmon/hwmon3/temp1_input", 0x48, {}, 1, {}, {}),
       {}},
      // Not a tempK_input: a device path like any other.
      {"/sys/x/temp_input", made(Kind::Serial, "/sys/x/temp_input", 0x48, {}, 1, {}, {}), {}},
      {"/dev/temp1_inputs", made(Kind::Serial, "/dev/temp1_inputs", 0x48, {}, 1, {}, {}), {}},
      {"w1:28-0000012345ab", made(Kind::OneWire, {}, 0x48, {}, 1, {}, "28-0000012345ab"), {}},
      {" w1:28-0000012345AB ", made(Kind::OneWire, {}, 0x48, {}, 1, {}, "28-0000012345ab"),
       "w1:28-0000012345ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Seeded so that, if parsing fails, whatever the parser left in error is printed by the
    // assertion below.
    QString error = QStringLiteral("untouched");
    const auto parsed = parseSensorSource(c.text, &error);
    ASSERT_TRUE(parsed.has_value()) << error.toStdString();
    EXPECT_EQ(*parsed, c.source);
    const QString written = sourceText(*parsed);
    // An empty written field means the canonical text is the input without surrounding spaces.
    EXPECT_EQ(written, c.written.isEmpty() ? c.text.trimmed() : c.written);
    // Parsing the canonical text must give back the same source, so every text sourceText writes
    // is one parseSensorSource accepts.
    EXPECT_EQ(parseSensorSource(written), parsed);
  }
}

TEST(SensorSource, RefusesWhatIsNoSourceAndSaysWhy) {
  // Each says is only a fragment that must appear in the error. Prefixes are case-sensitive
  // ("I2C:" is refused), the address must lie in 0x48 to 0x4f, and bare words that look like a
  // chip, a tty or a 1-Wire id get a did-you-mean hint.
  const struct {
    QString text;
    const char* says;
  } cases[] = {
      {"", "no source"},
      {"   ", "no source"},
      {"i2c:", "no I²C bus"},
      {"i2c:@0x48", "no I²C bus"},
      {"i2c:/dev/i2c-1@0x47", "0x48 to 0x4f"},
      {"i2c:/dev/i2c-1@0x50", "0x48 to 0x4f"},
      {"i2c:/dev/i2c-1@", "0x48 to 0x4f"},
      {"i2c:/dev/i2c-1@zz", "0x48 to 0x4f"},
      {"hwmon:", "no chip name"},
      {"hwmon:/temp1", "no chip name"},
      {"hwmon:coretemp/", "no thermometer"},
      {"hwmon:coretemp#0", "from 1"},
      {"hwmon:coretemp#x", "from 1"},
      {"w1:", "28-0000012345ab"},
      {"w1:28-12345", "28-0000012345ab"},
      {"w1:2g-0000012345ab", "28-0000012345ab"},
      {"w1:28_0000012345ab", "28-0000012345ab"},
      {"w1:28-0000012345ab/../../x", "28-0000012345ab"},
      {"w1:../../../etc/passwd", "28-0000012345ab"},
      {"hwmom:coretemp", "i2c:, hwmon: or w1:"},
      // A serial device is a path (or a COM port): a bare word is taken for none.
      {"1wire:x", "unknown source '1wire:x'; sources are"},
      {"coretemp", "unknown source 'coretemp'; did you mean hwmon:coretemp?"},
      {"ttyUSB0", "did you mean /dev/ttyUSB0?"},
      {"28-0000012345ab", "did you mean w1:28-0000012345ab?"},
      {"I2C:/dev/i2c-1", "i2c:, hwmon: or w1:"},
      {"tcp2:host", "i2c:, hwmon: or w1:"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_EQ(parseSensorSource(c.text, &error), std::nullopt) << c.text.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.says)))
        << c.text.toStdString() << ": " << error.toStdString();
  }
}

TEST(SensorSource, NamesWhatItReadsForTipsAndDashboards) {
  // Two chips named coretemp: hwmon0 with a labelled temp1 and an unlabelled temp2, and hwmon1
  // with one labelled temp1.
  FakeSysfs tree;
  tree.hwmon(0, "coretemp");
  tree.hwmonTemp(0, 1, "45000\n", "Package id 0");
  tree.hwmonTemp(0, 2, "44000\n");
  tree.hwmon(1, "coretemp");
  tree.hwmonTemp(1, 1, "46000\n", "Package id 1");
  const SysfsRootFor root(tree.root());
  const struct {
    QString text;
    QString tip;
    QString model;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0", "DS1621 thermometer"},
      {"i2c:/dev/i2c-1", "DS1621 at 0x48 on /dev/i2c-1", "DS1621 thermometer (I²C)"},
      {"i2c:/dev/i2c-3@0x4c", "DS1621 at 0x4c on /dev/i2c-3", "DS1621 thermometer (I²C)"},
      {"hwmon:coretemp", "coretemp Package id 0", "coretemp hardware monitor"},
      {"hwmon:coretemp/temp2", "coretemp temp2", "coretemp hardware monitor"},
      {"hwmon:coretemp#2", "coretemp#2 Package id 1", "coretemp hardware monitor"},
      {"hwmon:k10temp/Tctl", "k10temp Tctl", "k10temp hardware monitor"},  // not (yet) there
      {tree.path("class/hwmon/hwmon0/temp1_input"), "coretemp Package id 0", "coretemp hardware monitor"},
      {"w1:28-0000012345ab", "DS18B20 28-0000012345ab (1-Wire)", "DS18B20 thermometer (1-Wire)"},
      {"w1:10-000801b5e0a2", "DS18S20 10-000801b5e0a2 (1-Wire)", "DS18S20 thermometer (1-Wire)"},
      {"w1:7f-000801b5e0a2", "thermometer 7f-000801b5e0a2 (1-Wire)", "1-Wire thermometer (1-Wire)"},
  };
  for (const auto& c : cases) {
    const auto source = parseSensorSource(c.text);
    ASSERT_TRUE(source) << c.text.toStdString();
    // From the table: "hwmon:coretemp" is named by its first thermometer's label; temp2 has no
    // label, so its name stands; "#2" picks hwmon1 and "Package id 1"; k10temp is absent yet is
    // named from the text alone; a raw temp1_input path takes the chip and label beside it.
    EXPECT_EQ(describeSource(*source), c.tip);
    EXPECT_EQ(sourceModel(*source), c.model);
  }
  // Ports 1 and 3 come from the map; port 2, absent from it, takes the serial device name for port
  // 2.
  EXPECT_EQ(portDescriptions(false, {{1, "w1:28-0000012345ab"}, {3, "i2c:/dev/i2c-1"}}),
            (QStringList{"DS18B20 28-0000012345ab (1-Wire)", SerialPortLines::deviceNameFor(2),
                         "DS1621 at 0x48 on /dev/i2c-1"}));
  // Only port 2 is mapped, yet three models come back: ports 1 and 3 get the plain serial DS1621
  // model.
  EXPECT_EQ(portModels(false, {{2, "hwmon:coretemp"}}),
            (QStringList{"DS1621 thermometer", "coretemp hardware monitor", "DS1621 thermometer"}));
}

// Each kind from its own file, through the one table: its text read and
// written back, what it is called, and the reader it makes.
TEST(SensorSource, EveryKindReadsWritesAndNamesItself) {
  FakeSysfs tree;
  tree.hwmon(0, "coretemp");
  tree.hwmonTemp(0, 2, "44000\n", "Core 0");
  const SysfsRootFor root(tree.root());
  const struct {
    QString text;
    Kind kind;
    QString describes;
    QString model;
  } cases[] = {
      {"/dev/ttyUSB0", Kind::Serial, "/dev/ttyUSB0", "DS1621 thermometer"},
      {"i2c:/dev/i2c-1@0x4a", Kind::I2c, "DS1621 at 0x4a on /dev/i2c-1", "DS1621 thermometer (I²C)"},
      {"hwmon:coretemp/temp2", Kind::Hwmon, "coretemp Core 0", "coretemp hardware monitor"},
      {"w1:28-0000012345ab", Kind::OneWire, "DS18B20 28-0000012345ab (1-Wire)",
       "DS18B20 thermometer (1-Wire)"},
      {"simulated", Kind::Simulated, "a simulated DS1621", "DS1621 thermometer (simulated)"},
      {"simulated:4.5", Kind::Simulated, "a simulated DS1621", "DS1621 thermometer (simulated)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto source = parseSensorSource(c.text);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->kind, c.kind);
    EXPECT_EQ(sourceText(*source), c.text);
    EXPECT_EQ(parseSensorSource(sourceText(*source)), source);
    EXPECT_EQ(describeSource(*source), c.describes);
    EXPECT_EQ(sourceModel(*source), c.model);
    // Each kind, simulated included, must yield a reader from its source alone.
    EXPECT_NE(makeTemperatureSource(*source), nullptr);
  }
  // The number after "simulated:" becomes celsius; without it there is none, and a word in its
  // place is refused.
  EXPECT_EQ(parseSensorSource("simulated:4.5")->celsius, 4.5);
  EXPECT_EQ(parseSensorSource("simulated")->celsius, std::nullopt);
  QString error;
  EXPECT_EQ(parseSensorSource("simulated:warm", &error), std::nullopt);
  EXPECT_TRUE(error.contains("needs a temperature")) << error.toStdString();
}

TEST(SensorSource, EachPortGetsTheReaderOfItsKind) {
  FakeSysfs tree;
  tree.hwmon(0, "acpitz");
  tree.hwmonTemp(0, 1, "30500\n");
  // No SysfsRootFor here: the fake root travels in the options passed along with the port map.
  SensorSources sources = sensorSources({{1, "hwmon:acpitz"}, {2, "i2c:/nonexistent/i2c-9"}},
                                        {tree.root(), std::chrono::seconds(5)});
  // 30500 millidegrees in the file read as 30.5 °C.
  EXPECT_EQ(sources(1)->read([] {}).celsius, 30.5);

  auto i2c = sources(2);
  EXPECT_NE(dynamic_cast<I2cDs1621Source*>(i2c.get()), nullptr);
  int waits = 0;
  // The missing bus fails before the wait callback is called even once, as waits shows.
  EXPECT_EQ(i2c->read([&] { ++waits; }).why, "no such device");  // no such bus
  EXPECT_EQ(waits, 0);

  // Port 3 is absent from the map, so it gets a ModemLinesSource whose lines are a
  // LineChangeFilter for port 3.
  auto serial = sources(3);
  auto* lines = dynamic_cast<ModemLinesSource*>(serial.get());
  ASSERT_NE(lines, nullptr);
  EXPECT_NE(dynamic_cast<LineChangeFilter*>(&lines->lines()), nullptr);
  EXPECT_EQ(lines->lines().portNumber(), 3);
}

TEST(SensorList, ListsEverySourceReadyForPortOrSaysHowToEnableThem) {
  FakeSysfs tree;
  // The buses are written as i2c-10 before i2c-1, yet the expected text lists i2c-1 first, so the
  // list does not follow write order.
  tree.write("class/i2c-dev/i2c-10/name", "bcm2835 (i2c@7e805000)\n");
  tree.write("class/i2c-dev/i2c-1/name", "bcm2835 (i2c@7e804000)\n");
  tree.hwmon(0, "cpu_thermal");
  tree.hwmonTemp(0, 1, "48686\n");
  tree.hwmon(1, "coretemp");
  tree.hwmonTemp(1, 1, "45000\n", "Package id 0");
  tree.hwmon(2, "coretemp");
  // An empty value on the second coretemp: its line shows "can't read" and its chip is named
  // coretemp#2.
  tree.hwmonTemp(2, 1, "", "Package id 1");
  tree.oneWire("28-0000012345ab", FakeSysfs::w1Slave(21437));
  tree.oneWire("28-00000badc0de", FakeSysfs::w1Slave(21437, false));
  // The USB ids print as four hex digits each, joined by a colon: 0x0403 and 0x6001 become
  // 0403:6001.
  const QList<SerialPortEntry> serial{{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A1B2", 0x0403, 0x6001}};
  const QString list = formatSensorList(serial, tree.root());
  for (const char* line : {
           "/dev/ttyUSB0\tFT232R USB UART\tFTDI\tA1B2\t0403:6001\n",
           "\ni2c:/dev/i2c-1\tbcm2835 (i2c@7e804000)\ni2c:/dev/i2c-10\tbcm2835 (i2c@7e805000)\n",
           "\nhwmon:cpu_thermal/temp1\tcpu_thermal\t-\t48.686 °C\n",
           "\nhwmon:coretemp/temp1\tcoretemp\tPackage id 0\t45.000 °C\n",
           "\nhwmon:coretemp#2/temp1\tcoretemp\tPackage id 1\tcan't read\n",
           "\nw1:28-0000012345ab\tDS18B20\t21.437 °C\n",
           "\nw1:28-00000badc0de\tDS18B20\tcan't read\n",
       })
    EXPECT_TRUE(list.contains(QString::fromUtf8(line))) << line << "\nin:\n" << list.toStdString();
  EXPECT_FALSE(list.contains("none found")) << list.toStdString();
  // Every listed source is one --port takes.
  for (const QString& line : list.split(u'\n')) {
    // Serial lines are skipped; only prefixed sources are checked, and only on their first
    // tab-separated field.
    if (line.startsWith("i2c:") || line.startsWith("hwmon:") || line.startsWith("w1:")) {
      EXPECT_TRUE(parseSensorSource(line.section(u'\t', 0, 0))) << line.toStdString();
    }
  }

  const FakeSysfs empty;
  const QString none = formatSensorList({}, empty.root());
  for (const char* hint : {"i2c-dev", "group i2c", "w1-gpio", "sensors-detect", "dialout"})
    EXPECT_TRUE(none.contains(hint)) << hint << "\nin:\n" << none.toStdString();
}

// Files that never answer (pipes where sysfs has its files) hold up neither
// the list nor a source: a name or label that blocks names nothing, a value
// that blocks is a time-out.
TEST(SensorList, FilesThatNeverAnswerHoldNothingUp) {
  FakeSysfs tree;
  tree.hwmon(0, "coretemp");
  tree.hwmonTemp(0, 1, "45000\n");
  tree.hwmon(1, "acpitz");
  tree.hwmonTemp(1, 1, "30000\n");
  // Two regular files are swapped for FIFOs and a FIFO label is added; opening a FIFO that has no
  // writer blocks.
  tree.remove("class/hwmon/hwmon1/name");
  tree.remove("class/hwmon/hwmon0/temp1_input");
  ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path("class/hwmon/hwmon1/name")).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path("class/hwmon/hwmon0/temp1_input")).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path("class/hwmon/hwmon0/temp1_label")).constData(), 0600), 0);

  const QString list = formatSensorList({}, tree.root());
  // hwmon0's blocking label names nothing and shows as -, and its blocking value gives "can't
  // read". hwmon1, whose name blocks, still shows 30.000 °C.
  EXPECT_TRUE(list.contains("\nhwmon:coretemp/temp1\tcoretemp\t-\tcan't read\n")) << list.toStdString();
  EXPECT_TRUE(list.contains("\t30.000 °C\n")) << list.toStdString();
}

// Each line goes out once known: the heading and every line before a slow
// thermometer do not wait for it.
TEST(SensorList, EachLineGoesOutAsSoonAsItIsKnown) {
  FakeSysfs tree;
  tree.hwmon(0, "coretemp");
  tree.hwmonTemp(0, 1, "45000\n");
  tree.hwmonTemp(0, 2, "46000\n");
  QStringList chunks;
  // Collects each chunk passed to the callback, in order, so the test can see where the chunk
  // boundaries fall.
  writeSensorList({}, tree.root(), [&](const QString& chunk) { chunks.append(chunk); });
  const qsizetype heading = chunks.indexOf("Hardware monitoring (SOURCE, chip, label, value):\n");
  ASSERT_GE(heading, 0) << chunks.join(u'|').toStdString();
  EXPECT_EQ(chunks.value(heading + 1), "hwmon:coretemp/temp1\tcoretemp\t-\t45.000 °C\n");
  EXPECT_EQ(chunks.value(heading + 2), "hwmon:coretemp/temp2\tcoretemp\t-\t46.000 °C\n");
  // Joined, the chunks must equal formatSensorList's text for the same tree.
  EXPECT_EQ(chunks.join(QString()), formatSensorList({}, tree.root()));
}
