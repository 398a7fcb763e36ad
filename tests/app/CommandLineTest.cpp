/*
 * Checks parseCommandLine, which turns the argument list into options, an exit code, text to print
 * and warnings, and also runs the built program as a child process. The listers for --list-ports
 * and --list-sensors are passed in as functions, so the tests give fixed text and compare what is
 * printed. A parse that lets the program run leaves exitCode empty; help, version and listings end
 * with 0 and every mistake with 2 and a one-line message. The last tests start the executable with
 * a changed environment to see its output without a display, against a fake sysfs tree, and
 * through a full start.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "program/CommandLine.h"
#include "sensor/FakeSysfs.h"

namespace {

// Puts a program path in front as argv[0] and gives listers that return fixed lines, so a
// listing's output can be compared verbatim.
CommandLine parse(const QStringList& args) {
  return parseCommandLine(
      QStringList{"/usr/bin/ostrela"} + args, [] { return QStringLiteral("PORTS\n"); },
      [] { return QStringLiteral("SENSORS\n"); });
}

}  // namespace

TEST(CommandLine, ReadsEveryOption) {
  using Simulated = std::optional<std::optional<double>>;
  // Each row is an argument list and what each parsed option should come out as: the last
  // --simulated-sensor wins, a later --port for the same number replaces the earlier one, spaces
  // in a device path stay, the remote port defaults to 100, and a broker given without a port gets
  // 1883, with an IPv6 address in brackets when a port follows.
  const struct {
    QStringList args;
    Simulated simulated;
    PortDevices devices;
    quint16 remotePort;
    std::optional<MqttBroker> mqtt;
  } cases[] = {
      {{}, std::nullopt, {}, 100, std::nullopt},
      {{"--simulated-sensor"}, std::optional<double>(), {}, 100, std::nullopt},
      {{"--simulated-sensor=21.5"}, 21.5, {}, 100, std::nullopt},
      {{"--simulated-sensor=-3"}, -3.0, {}, 100, std::nullopt},
      {{"--simulated-sensor=1", "--simulated-sensor"}, std::optional<double>(), {}, 100, std::nullopt},
      {{"--simulated-sensor", "--simulated-sensor=2"}, 2.0, {}, 100, std::nullopt},
      {{"--port", "2=/dev/ttyUSB0"}, std::nullopt, {{2, "/dev/ttyUSB0"}}, 100, std::nullopt},
      {{"--port=1=/dev/ttyACM0", "--port", "3=/dev/my port", "--port", "1=/dev/ttyUSB1"},
       std::nullopt,
       {{1, "/dev/ttyUSB1"}, {3, "/dev/my port"}},
       100,
       std::nullopt},
      {{"--port", "1=i2c:/dev/i2c-1@0x4a", "--port", "2=hwmon:coretemp#2/Package id 1", "--port",
        "3=w1:28-0000012345ab"},
       std::nullopt,
       {{1, "i2c:/dev/i2c-1@0x4a"}, {2, "hwmon:coretemp#2/Package id 1"}, {3, "w1:28-0000012345ab"}},
       100,
       std::nullopt},
      // A simulated sensor named as a source is the simulated sensor.
      {{"--port", "1=simulated"}, std::optional<double>(), {}, 100, std::nullopt},
      {{"--port", "2=simulated:-4.5"}, -4.5, {}, 100, std::nullopt},
      {{"--remote-port=8100"}, std::nullopt, {}, 8100, std::nullopt},
      {{"--remote-port", "65535"}, std::nullopt, {}, 65535, std::nullopt},
      {{"--mqtt=broker.lan"}, std::nullopt, {}, 100, MqttBroker{"broker.lan", 1883}},
      {{"--mqtt=broker.lan:8883"}, std::nullopt, {}, 100, MqttBroker{"broker.lan", 8883}},
      {{"--mqtt=[::1]:1884"}, std::nullopt, {}, 100, MqttBroker{"::1", 1884}},
      {{"--mqtt=fe80::1"}, std::nullopt, {}, 100, MqttBroker{"fe80::1", 1883}},
      // Qt's own options are the application object's business.
      {{"-platform", "offscreen", "--style=fusion", "--simulated-sensor", "-reverse"},
       std::optional<double>(),
       {},
       100,
       std::nullopt},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the argument list to any failure inside the loop.
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine line = parse(c.args);
    // The text is streamed only to explain a failure.
    ASSERT_FALSE(line.exitCode) << line.text.toStdString();
    EXPECT_EQ(line.options.simulatedSensor, c.simulated);
    EXPECT_EQ(line.options.portDevices, c.devices);
    EXPECT_EQ(line.options.remotePort, c.remotePort);
    EXPECT_EQ(line.options.mqtt, c.mqtt);
  }
}

// The service and the one-shot reading, with what goes with each.
TEST(CommandLine, ReadsTheServiceModes) {
  // --headless takes --config and --remote-port and leaves --once off.
  const CommandLine headless = parse({"--headless", "--config", "/etc/ostrela.conf", "--remote-port=8100"});
  ASSERT_FALSE(headless.exitCode) << headless.text.toStdString();
  EXPECT_TRUE(headless.options.headless);
  EXPECT_EQ(headless.options.configFile, "/etc/ostrela.conf");
  EXPECT_EQ(headless.options.remotePort, 8100);
  EXPECT_FALSE(headless.options.once);

  // --once goes with --json and a Com1 device; a device for another port is refused, as the next
  // test shows.
  const CommandLine once = parse({"--once", "--json", "--port", "1=/dev/ttyUSB0"});
  ASSERT_FALSE(once.exitCode) << once.text.toStdString();
  EXPECT_TRUE(once.options.once);
  EXPECT_TRUE(once.options.json);
  EXPECT_FALSE(once.options.headless);
  EXPECT_EQ(once.options.portDevices, (PortDevices{{1, "/dev/ttyUSB0"}}));
}

TEST(CommandLine, MistakesEndWithCode2AndSayWhatIsWrong) {
  // Each row holds arguments that must fail and a part of the message; the loop requires the
  // "ostrela: " prefix, code 2 and the closing pointer to --help for every row. The ranges shown
  // are port numbers 1 to 3, remote ports 1 to 65535 and a non-zero MQTT port; a mistake wins over
  // --list-ports, and an HTTP address beyond loopback needs --http-token-file or
  // --http-allow-anyone.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "Unknown option 'bogus'"},
      {{"stray"}, "Unexpected argument 'stray'"},
      {{"--simulated-sensor=abc"}, "Invalid value for --simulated-sensor: 'abc'"},
      {{"--simulated-sensor="}, "Invalid value for --simulated-sensor: ''"},
      {{"--simulated-sensor=inf"}, "Invalid value for --simulated-sensor: 'inf'"},
      {{"--remote-port=0"}, "Invalid value for --remote-port: '0'"},
      {{"--remote-port=65536"}, "Invalid value for --remote-port: '65536'"},
      {{"--remote-port=-1"}, "Invalid value for --remote-port: '-1'"},
      {{"--remote-port=80x"}, "Invalid value for --remote-port: '80x'"},
      {{"--remote-port"}, "Missing value after '--remote-port'"},
      {{"--port", "4=/dev/ttyUSB0"}, "Invalid value for --port: '4=/dev/ttyUSB0'"},
      {{"--port", "0=/dev/ttyUSB0"}, "Invalid value for --port: '0=/dev/ttyUSB0'"},
      {{"--port", "/dev/ttyUSB0"}, "Invalid value for --port: '/dev/ttyUSB0'"},
      {{"--port", "2="}, "Invalid value for --port: '2='"},
      {{"--port", "1=i2c:/dev/i2c-1@0x20"}, "Invalid value for --port: '1=i2c:/dev/i2c-1@0x20' (a DS1621's"},
      {{"--port", "1=w1:28-1"}, "Invalid value for --port: '1=w1:28-1' (a 1-Wire ID"},
      {{"--port", "1=hwmon:"}, "Invalid value for --port: '1=hwmon:' (no chip name"},
      {{"--port", "1=usb:3"}, "Invalid value for --port: '1=usb:3' (sources are"},
      // A word that is no source says what it may have meant.
      {{"--port", "1=coretemp"}, "(unknown source 'coretemp'; did you mean hwmon:coretemp?)"},
      {{"--port", "1=w1-28-0000012345AB"}, "did you mean w1:28-0000012345ab?"},
      {{"--port", "1=tty USB0"}, "did you mean /dev/ttyUSB0?"},
      {{"--port", "1=Simulated"}, "did you mean simulated?"},
      {{"--port", "1=simulated:warm"}, "Invalid value for --port: '1=simulated:warm' (simulated or"},
      {{"--port", "1=simulated", "--port", "2=/dev/ttyUSB0"}, "it goes with no other --port"},
      {{"--port", "1=simulated", "--simulated-sensor"}, "it goes with no other --port"},
      // What a mode would ignore is refused.
      {{"--once", "--port", "2=/dev/ttyUSB0"}, "--once reads Com1 only"},
      {{"--headless", "--port", "1=/dev/ttyUSB0"},
       "--headless reads its sources from the configuration file"},
      {{"--headless", "--simulated-sensor"}, "--headless reads its sources"},
      {{"--mqtt="}, "Invalid value for --mqtt: ''"},
      {{"--mqtt=host:"}, "Invalid value for --mqtt: 'host:'"},
      {{"--mqtt=host:0"}, "Invalid value for --mqtt: 'host:0'"},
      {{"--mqtt=:1883"}, "Invalid value for --mqtt: ':1883'"},
      {{"--mqtt=[::1"}, "Invalid value for --mqtt: '[::1'"},
      {{"--mqtt=[::1]x"}, "Invalid value for --mqtt: '[::1]x'"},
      // A mistake wins over --list-ports: nothing half-done.
      {{"--list-ports", "--remote-port=0"}, "Invalid value for --remote-port"},
      {{"--headless", "--once"}, "exclude each other"},
      {{"--json"}, "--json goes with --once"},
      {{"--config", "my.conf"}, "--config goes with --headless"},
      {{"--headless", "--config="}, "--config needs a file name"},
      // HTTP: an address literal and a port; beyond loopback only when said how.
      {{"--http=localhost:9107"}, "Invalid value for --http: 'localhost:9107' (an address and port"},
      {{"--http=127.0.0.1"}, "Invalid value for --http: '127.0.0.1'"},
      {{"--http=127.0.0.1:0"}, "Invalid value for --http: '127.0.0.1:0' (a port number"},
      {{"--http=::1:9107"}, "Invalid value for --http: '::1:9107'"},
      {{"--http=127.0.0.1:9107", "--http=127.0.0.1:9107"}, "--http=127.0.0.1:9107 is given twice"},
      {{"--http=0.0.0.0:9107"},
       "--http=0.0.0.0:9107 is reachable from other machines: give --http-token-file"},
      {{"--http=[::1]:9107", "--http=[::]:9107"}, "--http=[::]:9107 is reachable from other machines"},
      {{"--http=0.0.0.0:9107", "--http-token-file=/nonexistent/token"},
       "--http-token-file=/nonexistent/token: the file cannot be read (no such file"},
      {{"--http=0.0.0.0:9107", "--http-token-file=/dev/null"}, "cannot be read (not a regular file)"},
      {{"--http-allow-anyone"}, "--http-allow-anyone goes with --http"},
      {{"--http-token-file=/etc/hostname"}, "--http-token-file goes with --http"},
      {{"--headless", "--http=127.0.0.1:9107"}, "--headless serves HTTP as the configuration file's [http]"},
      {{"--headless", "--http-allow-anyone"}, "--headless serves HTTP as the configuration file's [http]"},
      {{"--once", "--http=127.0.0.1:9107"}, "--once serves nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.exitCode, 2);
    EXPECT_TRUE(line.text.startsWith("ostrela: ")) << line.text.toStdString();
    EXPECT_TRUE(line.text.contains(c.says)) << line.text.toStdString();
    EXPECT_TRUE(line.text.endsWith("Try 'ostrela --help'.\n")) << line.text.toStdString();
  }
}

// --http as the service's [http] section: addresses, a token from its file
// or the choice to serve anyone.
TEST(CommandLine, ReadsTheHttpFace) {
  QTemporaryDir dir;
  // Writes a file into the temporary directory with the given permissions and returns its path.
  const auto write = [&](const char* name, const QByteArray& text, QFile::Permissions mode) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.setPermissions(mode);
    return file.fileName();
  };
  // Only the first line counts, with its spaces and line end trimmed; the second line is ignored.
  const QString token = write("token", " s3cret \r\nsecond line\n", QFile::ReadOwner | QFile::WriteOwner);
  // Readable by group and others: accepted, with one warning that mentions chmod 600.
  const QString shared = write("shared", "s3cret\n", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  // A first line of only spaces is refused after the loop.
  const QString empty = write("empty", "  \n", QFile::ReadOwner);
  const struct {
    QStringList args;
    QStringList listen;  // empty: not served
    bool anyone;
    QByteArray token;
    bool warned;
  } cases[] = {
      {{}, {}, false, {}, false},
      {{"--http=127.0.0.1:9107"}, {"127.0.0.1:9107"}, false, {}, false},
      {{"--http=[::1]:9107", "--http", "127.0.0.2:80"}, {"[::1]:9107", "127.0.0.2:80"}, false, {}, false},
      {{"--http=0.0.0.0:9107", "--http-allow-anyone"}, {"0.0.0.0:9107"}, true, {}, false},
      {{"--http=[::]:9107", "--http-token-file=" + token}, {"[::]:9107"}, false, "s3cret", false},
      {{"--http=127.0.0.1:9107", "--http-token-file", shared}, {"127.0.0.1:9107"}, false, "s3cret", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine line = parse(c.args);
    ASSERT_FALSE(line.exitCode) << line.text.toStdString();
    const HttpSettings& http = line.options.http;
    // enabled follows from having at least one listen address; each address prints back as it was
    // given, brackets included.
    EXPECT_EQ(http.enabled, !c.listen.isEmpty());
    QStringList listen;
    for (const ListenAddress& a : http.listen) listen.append(a.text());
    EXPECT_EQ(listen, c.listen);
    EXPECT_EQ(http.allowAnyone, c.anyone);
    EXPECT_EQ(http.token, c.token);
    EXPECT_EQ(line.warnings.size(), c.warned ? 1 : 0) << line.warnings.join(' ').toStdString();
    if (c.warned) {
      EXPECT_TRUE(line.warnings.first().contains("chmod 600"));
    }
  }
  // A token file whose first line is blank fails the parse with code 2.
  const CommandLine blank = parse({"--http=127.0.0.1:9107", "--http-token-file=" + empty});
  EXPECT_EQ(blank.exitCode, 2);
  EXPECT_TRUE(blank.text.contains("the file's first line holds no token")) << blank.text.toStdString();
}

TEST(CommandLine, HelpVersionAndListPortsEndAtOnce) {
  // --help ends at once with code 0 even with other valid options after it.
  const CommandLine help = parse({"--help", "--port", "1=/dev/ttyUSB0"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--help", "--version", "--simulated-sensor", "--port <N=SOURCE>", "--list-ports",
                             "--list-sensors", "--remote-port <N>", "--mqtt <HOST[:PORT]>"})
    EXPECT_TRUE(help.text.contains(option)) << option << "\n" << help.text.toStdString();
  EXPECT_TRUE(help.text.startsWith("Usage: ostrela [options]")) << help.text.toStdString();

  // -h prints the same text.
  EXPECT_EQ(parse({"-h"}).text, help.text);
  const CommandLine version = parse({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.text, "Ostrela " + programVersion() + "\n");
  EXPECT_NE(programVersion(), "unknown");

  const CommandLine ports = parse({"--list-ports"});
  EXPECT_EQ(ports.exitCode, 0);
  // Listings print exactly what the lister functions return.
  EXPECT_EQ(ports.text, "PORTS\n");
  const CommandLine sensors = parse({"--list-sensors"});
  EXPECT_EQ(sensors.exitCode, 0);
  EXPECT_EQ(sensors.text, "SENSORS\n");
}

// The real program, started with no display and no platform chosen.
TEST(CommandLine, TheProgramAnswersWithoutADisplay) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With these removed Qt has no display and no platform named, yet the options that only print
  // must still work.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  const struct {
    QStringList args;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "--list-ports", ""},
      {{"--version"}, 0, "Ostrela ", ""},
      {{"--list-ports"}, 0, "", ""},
      {{"--bogus"}, 2, "", "Unknown option 'bogus'"},
      {{"--simulated-sensor=abc"}, 2, "", "Invalid value for --simulated-sensor: 'abc'"},
      {{"--remote-port=70000"}, 2, "", "Invalid value for --remote-port: '70000'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess program;
    program.setProcessEnvironment(env);
    // OSTRELA_EXECUTABLE is a macro holding the built program's path.
    program.start(QStringLiteral(OSTRELA_EXECUTABLE), c.args);
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
    EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
    EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    // A success writes nothing to stderr, a failure nothing to stdout.
    EXPECT_TRUE(c.exitCode == 0 ? err.isEmpty() : out.isEmpty()) << out.toStdString() << err.toStdString();
  }
}

TEST(CommandLine, TheProgramListsTheSensorsOfTheSysfsItIsPointedAt) {
  FakeSysfs tree;
  tree.hwmon(0, "acpitz");
  // The hwmon value 27800 is listed as 27.800 °C, and the 1-Wire value 21437 as 21.437 °C.
  tree.hwmonTemp(0, 1, "27800\n");
  tree.oneWire("28-0000012345ab", FakeSysfs::w1Slave(21437));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  // OSTRELA_SYSFS_ROOT points the program's sensor listing at the fake tree.
  env.insert("OSTRELA_SYSFS_ROOT", tree.root());
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(OSTRELA_EXECUTABLE), {"--list-sensors"});
  ASSERT_TRUE(program.waitForFinished(30000));
  const QString out = QString::fromUtf8(program.readAllStandardOutput());
  EXPECT_EQ(program.exitCode(), 0);
  // Each expected line is matched with its newlines and tabs; "i2c-dev" only needs to appear
  // somewhere in the output.
  for (const char* line : {"\nhwmon:acpitz/temp1\tacpitz\t-\t27.800 °C\n",
                           "\nw1:28-0000012345ab\tDS18B20\t21.437 °C\n", "i2c-dev"})
    EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\nin:\n" << out.toStdString();
}

// The program itself: its panel is painted first, then the start-up finishes
// (the sound files appear), and Qt has nothing to say about the pictures that
// load on helper threads before the application object exists.
TEST(CommandLine, TheProgramFinishesItsStartAfterThePanelIsPainted) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the panel paint with no display; HOME and the XDG variables keep
  // the program's files inside the temporary directory.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home.path());
  env.insert("XDG_CACHE_HOME", home.filePath("cache"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(home.path());
  program.start(QStringLiteral(OSTRELA_EXECUTABLE), {"--simulated-sensor=21.5"});
  ASSERT_TRUE(program.waitForStarted(30000));
  // This file in the cache shows that start-up has finished.
  const QString lastSound = home.filePath("cache/Ostrela/tmpSqeek.$$$");
  // Waits until the file appears or the program exits early; the check after it tells the two
  // apart.
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lastSound) || program.state() == QProcess::NotRunning, 30000);
  EXPECT_TRUE(QFileInfo::exists(lastSound));
  // The program is still running and must be ended before its stderr can be read in full.
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  const QString err = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_FALSE(err.contains("main() thread")) << err.toStdString();
}
