/*
 * Turns the program's arguments either into Options to run with or into an exit code with the text
 * to print. parseCommandLine first drops Qt's own options and takes out the value of
 * --simulated-sensor=X, because QCommandLineParser cannot give a flag an optional value. It then
 * lets the parser handle the rest. The helper checkers throw Failure, and one catch turns any
 * Failure into exit code 2 with a hint. Only after every check has passed are the port and sensor
 * lists produced. readCommandLine builds the arguments from argv, lets the lists print as they are
 * made, and prints the result's text and warnings.
 */
#include "program/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "publish/MqttSettings.h"
#include "sensor/SensorList.h"
#include "sensor/SensorSource.h"
#include "sensor/SerialPortList.h"
#include "sensor/SysfsThermometers.h"

#ifndef OSTRELA_VERSION
#define OSTRELA_VERSION "unknown"
#endif

QString programVersion() { return QStringLiteral(OSTRELA_VERSION); }

namespace {

// Used both to spot the "--simulated-sensor=X" form and to hand the bare flag back to the parser.
const QString simulatedFlag = QStringLiteral("--simulated-sensor");

// Qt's own options, which QApplication takes from the same command line.
bool isQtOption(const QString& arg, bool* takesValue) {
  // Options in this set consume the next argument as their value; for example "-platform
  // offscreen" drops both words.
  static const QSet<QString> withValue{"platform",        "platformpluginpath",
                                       "platformtheme",   "plugin",
                                       "qwindowgeometry", "qwindowicon",
                                       "qwindowtitle",    "display",
                                       "geometry",        "style",
                                       "stylesheet",      "session",
                                       "title",           "name"};
  static const QSet<QString> flags{"reverse", "widgetcount", "nograb", "dograb", "sync"};
  // A plain word, a lone "--" or the end-of-options marker is never a Qt option, and in that case
  // *takesValue is left as the caller set it.
  if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("--")) return false;
  // Either one or two dashes are accepted, so "-style" and "--style" both give "style";
  // "-style=fusion" matches through the "style=" prefix with takesValue false.
  const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
  *takesValue = withValue.contains(name);
  return *takesValue || flags.contains(name) || name.startsWith(QLatin1String("style=")) ||
         name.startsWith(QLatin1String("stylesheet="));
}

// Thrown by the value checkers below; parseCommandLine catches it and reports its message with
// exit code 2.
struct Failure {
  QString message;
};

// The text is trimmed first, so " 8080 " gives 8080. A value of "0", "70000" or "abc" throws, and
// `option` names the flag in the message.
quint16 portNumberValue(const QString& option, const QString& text) {
  bool ok = false;
  const uint value = text.trimmed().toUInt(&ok);
  if (!ok || value < 1 || value > 65535)
    throw Failure{
        QStringLiteral("Invalid value for --%1: '%2' (a port number from 1 to 65535).").arg(option, text)};
  return static_cast<quint16>(value);
}

double celsiusValue(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  // Any non-finite result of the conversion is refused along with unparsable text, so the sensor
  // always holds a real temperature.
  if (!ok || !std::isfinite(value))
    throw Failure{
        QStringLiteral("Invalid value for --simulated-sensor: '%1' (a temperature in °C such as 21.5).")
            .arg(text)};
  return value;
}

void addPortDevice(PortDevices& devices, const QString& text) {
  // The text is split at the first '=', and eq > 0 requires a non-empty N. "1=/dev/ttyUSB0" gives
  // port 1 and device "/dev/ttyUSB0", while "=x" leaves ok false and throws. Any later '=' stays
  // part of the device.
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  bool ok = false;
  const int port = eq > 0 ? text.left(eq).trimmed().toInt(&ok) : 0;
  const QString device = eq > 0 ? text.mid(eq + 1) : QString();
  // The device text is only trimmed for this emptiness check, so "2=  " is refused; a repeated N
  // overwrites the earlier entry.
  if (!ok || port < 1 || port > 3 || device.trimmed().isEmpty())
    throw Failure{
        QStringLiteral("Invalid value for --port: '%1' (N=SOURCE, N from 1 to 3, e.g. 1=/dev/ttyUSB0).")
            .arg(text)};
  QString problem;
  if (const auto simulated = simulatedChoice(device)) {
    // As in the configuration file; takeSimulatedPorts makes it the simulated sensor.
    if (!simulated->valid)
      throw Failure{QStringLiteral("Invalid value for --port: '%1' (simulated or simulated:CELSIUS, such as "
                                   "simulated:21.5).")
                        .arg(text)};
    // A simulated choice is stored trimmed, unlike other sources, which are stored exactly as
    // given.
    devices[port] = device.trimmed();
    return;
  }
  if (!parseSensorSource(device, &problem))
    throw Failure{QStringLiteral("Invalid value for --port: '%1' (%2).").arg(text, problem)};
  devices[port] = device;
}

// --port N=simulated[:C] is --simulated-sensor[=C], as source=simulated is
// in the configuration file: the simulated sensor stands on every port.
void takeSimulatedPorts(Options& options) {
  // Scans every port for a simulated choice. If more than one is simulated, the last one seen is
  // kept, but the size check below refuses that case anyway.
  std::optional<QString> simulated;
  std::optional<double> celsius;
  for (const auto& [number, text] : options.portDevices)
    if (const auto choice = simulatedChoice(text)) {
      simulated = text;
      celsius = choice->celsius;
    }
  if (!simulated) return;
  // A simulated port is accepted only as the sole --port and without --simulated-sensor, because
  // it replaces every port.
  if (options.portDevices.size() > 1 || options.simulatedSensor)
    throw Failure{QStringLiteral("Invalid value for --port: '%1' (a simulated sensor stands on every port; "
                                 "it goes with no other --port or --simulated-sensor).")
                      .arg(*simulated)};
  // The port entry is removed and simulatedSensor becomes set to the choice's temperature, or left
  // drifting when the choice has none. This runs after the flag has been read, so the conflict
  // check above sees it.
  options.portDevices.clear();
  options.simulatedSensor = celsius;
}

// HOST, HOST:PORT, [IPv6] or [IPv6]:PORT, read as the publisher's settings read them.
MqttBroker brokerValue(const QString& text) {
  const auto parsed = parseHostAndPort(text);
  if (!parsed)
    throw Failure{QStringLiteral("Invalid value for --mqtt: '%1' (HOST or HOST:PORT, port from 1 to 65535).")
                      .arg(text)};
  MqttBroker broker{parsed->host};
  // A port of zero from parseHostAndPort means none was given, so MqttBroker's default of 1883
  // stays.
  if (parsed->port) broker.port = static_cast<quint16>(parsed->port);
  return broker;
}

// --http=ADDR:PORT, repeatable, with its token or the choice to serve anyone;
// beyond loopback only with one of them, as the service's [http] section.
HttpSettings httpValue(const QStringList& listen, const std::optional<QString>& tokenFile, bool allowAnyone,
                       QStringList* warnings) {
  HttpSettings http;
  // Without any --http, the token and allow-anyone options are mistakes; the default settings,
  // which are not enabled, come back.
  if (listen.isEmpty()) {
    if (tokenFile) throw Failure{QStringLiteral("--http-token-file goes with --http.")};
    if (allowAnyone) throw Failure{QStringLiteral("--http-allow-anyone goes with --http.")};
    return http;
  }
  http.enabled = true;
  for (const QString& text : listen) {
    QString why;
    const std::optional<ListenAddress> address = parseListenAddress(text, &why);
    if (!address) throw Failure{QStringLiteral("Invalid value for --http: '%1' (%2).").arg(text, why)};
    // A repeated address is refused rather than bound twice.
    if (http.listen.contains(*address))
      throw Failure{QStringLiteral("--http=%1 is given twice.").arg(address->text())};
    http.listen.append(*address);
  }
  http.allowAnyone = allowAnyone;
  // A token file allows any address, so the loopback check is skipped. A read that yields no token
  // fails with the reader's reason, while a warning is passed on without stopping.
  if (tokenFile) {
    http.tokenFile = *tokenFile;
    const TokenFileReading file = readTokenFile(*tokenFile);
    if (!file.token) throw Failure{QStringLiteral("--http-token-file=%1: %2.").arg(*tokenFile, file.why)};
    http.token = *file.token;
    if (!file.warning.isEmpty()) warnings->append(file.warning);
    return http;
  }
  // The same holds for --http-allow-anyone given without a token.
  if (allowAnyone) return http;
  // Otherwise every address must be loopback, and the first address that is not loopback is named
  // in the error.
  for (const ListenAddress& address : http.listen)
    if (!address.loopback())
      throw Failure{
          QStringLiteral("--http=%1 is reachable from other machines: give --http-token-file=FILE or, "
                         "to serve anyone, --http-allow-anyone.")
              .arg(address.text())};
  return http;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const std::function<QString()>& listPorts,
                             const std::function<QString()>& listSensors) {
  // The file name of argv[0] prefixes every message, with "ostrela" used when there are no
  // arguments at all.
  const QString program =
      arguments.isEmpty() ? QStringLiteral("ostrela") : QFileInfo(arguments.first()).fileName();
  CommandLine result;

  // QCommandLineParser has no optional values: "--simulated-sensor=X" is
  // taken out here and the bare flag left for the parser.
  QStringList args;
  // Follows the last occurrence of the flag, as parser.isSet sees it. "--simulated-sensor=20
  // --simulated-sensor" ends in drifting, because the bare flag resets the value.
  std::optional<QString> simulatedValue;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    bool takesValue = false;
    // The program name stays first because parse() expects it there. Words after "--" pass through
    // untouched and later fail as unexpected positional arguments.
    if (i == 0 || optionsEnded) {
      args.append(arg);
    } else if (arg == QLatin1String("--")) {
      optionsEnded = true;
      args.append(arg);
    } else if (arg.startsWith(simulatedFlag + QLatin1Char('='))) {
      simulatedValue = arg.mid(simulatedFlag.size() + 1);
      args.append(simulatedFlag);
    } else if (isQtOption(arg, &takesValue)) {
      if (takesValue) ++i;
    } else {
      if (arg == simulatedFlag) simulatedValue.reset();
      args.append(arg);
    }
  }

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Ostrela: a temperature converter and a monitor for a DS1621 thermometer on a serial port or an\n"
      "I²C bus, a 1-Wire thermometer or a hardware-monitoring thermometer."));
  // This makes "-port 1=x" read like "--port 1=x", matching Qt's single-dash style.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
  const QCommandLineOption simulated(
      QStringLiteral("simulated-sensor"),
      QStringLiteral(
          "Read simulated DS1621 sensors instead of serial ports: drifting around 21 °C, or holding "
          "CELSIUS when given as --simulated-sensor=CELSIUS."));
  const QCommandLineOption port(
      QStringLiteral("port"),
      QStringLiteral("Make the choice ComN (N = 1 to 3) read SOURCE: a serial device (1=/dev/ttyUSB0), a "
                     "DS1621 on I²C (1=i2c:/dev/i2c-1 or i2c:/dev/i2c-1@0x49), a hardware-monitoring "
                     "thermometer (1=hwmon:coretemp, hwmon:CHIP/temp2, hwmon:CHIP#2, or a temp*_input path) "
                     "or a 1-Wire thermometer (1=w1:28-0000012345ab). Repeatable; --list-sensors shows "
                     "what this computer has."),
      QStringLiteral("N=SOURCE"));
  const QCommandLineOption listPortsOption(QStringLiteral("list-ports"),
                                           QStringLiteral("List this computer's serial ports and exit."));
  const QCommandLineOption listSensorsOption(
      QStringLiteral("list-sensors"),
      QStringLiteral("List every source this computer offers for --port (serial ports, I²C buses, "
                     "hardware-monitoring and 1-Wire thermometers) and exit."));
  const QCommandLineOption remotePort(
      QStringLiteral("remote-port"),
      QStringLiteral("TCP port of remote monitoring, for server and client alike (default 100)."),
      QStringLiteral("N"));
  const QCommandLineOption mqtt(
      QStringLiteral("mqtt"),
      QStringLiteral("Publish readings to the MQTT broker at HOST (port 1883 unless given)."),
      QStringLiteral("HOST[:PORT]"));
  const QCommandLineOption http(
      QStringLiteral("http"),
      QStringLiteral("Serve the readings over HTTP (metrics, JSON and a status page) on ADDR:PORT, such as "
                     "127.0.0.1:9107 or [::1]:9107. Repeatable; loopback only unless --http-token-file or "
                     "--http-allow-anyone is given."),
      QStringLiteral("ADDR:PORT"));
  const QCommandLineOption httpTokenFile(
      QStringLiteral("http-token-file"),
      QStringLiteral(
          "With --http: requests must carry the token of FILE's first line (Authorization: Bearer)."),
      QStringLiteral("FILE"));
  const QCommandLineOption httpAllowAnyone(
      QStringLiteral("http-allow-anyone"),
      QStringLiteral("With --http: serve other machines without a token."));
  const QCommandLineOption headless(
      QStringLiteral("headless"),
      QStringLiteral("Monitor without a display, as the configuration file says; for running as a service."));
  const QCommandLineOption config(
      QStringLiteral("config"),
      QStringLiteral("With --headless: the configuration file (default ~/.config/Ostrela/ostrela.conf)."),
      QStringLiteral("FILE"));
  const QCommandLineOption once(
      QStringLiteral("once"),
      QStringLiteral("Read Com1's sensor once, print the reading and exit (1 when it cannot be read)."));
  const QCommandLineOption json(QStringLiteral("json"),
                                QStringLiteral("With --once: print the reading as one JSON object."));
  parser.addOptions({help, version, simulated, port, listPortsOption, listSensorsOption, remotePort, mqtt,
                     http, httpTokenFile, httpAllowAnyone, headless, config, once, json});

  // Sets exit code 2 and returns a copy of result, so every error path ends with the same message
  // shape.
  const auto fail = [&](const QString& message) {
    result.exitCode = 2;
    result.text = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, message);
    return result;
  };

  // Unknown options and missing values are reported in the parser's own words.
  if (!parser.parse(args)) return fail(parser.errorText());
  if (parser.isSet(help)) {
    result.exitCode = 0;
    // Qt names the program after the application object, when there is one.
    const QString text = parser.helpText();
    // Everything from the first newline onward is kept, so only Qt's usage line is replaced.
    result.text =
        QStringLiteral("Usage: %1 [options]").arg(program) + text.mid(text.indexOf(QLatin1Char('\n')));
    return result;
  }
  if (parser.isSet(version)) {
    result.exitCode = 0;
    result.text = QStringLiteral("Ostrela %1\n").arg(programVersion());
    return result;
  }
  // The program takes no positional arguments; the first one is named.
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));

  try {
    Options& options = result.options;
    // The bare flag sets the outer optional with an empty inner value, meaning drifting; a given
    // value replaces it with that temperature.
    if (parser.isSet(simulated)) {
      options.simulatedSensor = std::optional<double>();  // drifting
      if (simulatedValue) options.simulatedSensor = std::optional<double>(celsiusValue(*simulatedValue));
    }
    // Each --port is checked in the order given, and the first bad one stops parsing.
    for (const QString& value : parser.values(port)) addPortDevice(options.portDevices, value);
    // For options given more than once, the last value wins.
    if (parser.isSet(remotePort))
      options.remotePort = portNumberValue(QStringLiteral("remote-port"), parser.values(remotePort).last());
    if (parser.isSet(mqtt)) options.mqtt = brokerValue(parser.values(mqtt).last());
    options.headless = parser.isSet(headless);
    options.once = parser.isSet(once);
    options.json = parser.isSet(json);
    if (parser.isSet(config)) options.configFile = parser.values(config).last();
    // The combination rules are checked only after every value has parsed, so a bad value is
    // reported before a bad combination.
    if (options.headless && options.once)
      throw Failure{QStringLiteral("--headless and --once exclude each other.")};
    if (options.json && !options.once) throw Failure{QStringLiteral("--json goes with --once.")};
    if (parser.isSet(config) && !options.headless)
      throw Failure{QStringLiteral("--config goes with --headless.")};
    // "--config=" or a name made only of spaces is refused.
    if (parser.isSet(config) && options.configFile.trimmed().isEmpty())
      throw Failure{QStringLiteral("--config needs a file name.")};
    takeSimulatedPorts(options);
    // Refused rather than ignored: the configuration file names the sources
    // of --headless, and --once reads Com1 alone.
    if (options.headless && (parser.isSet(port) || parser.isSet(simulated)))
      throw Failure{
          QStringLiteral("--headless reads its sources from the configuration file: give them "
                         "there (source=), not with --port or --simulated-sensor.")};
    // The service serves HTTP as its [http] section says; --once serves nothing.
    const bool httpGiven = parser.isSet(http) || parser.isSet(httpTokenFile) || parser.isSet(httpAllowAnyone);
    if (options.headless && httpGiven)
      throw Failure{
          QStringLiteral("--headless serves HTTP as the configuration file's [http] section says: "
                         "give listen= there, not --http.")};
    if (options.once && httpGiven)
      throw Failure{QStringLiteral("--once serves nothing: --http goes without it.")};
    // Also runs when no HTTP flag is given; it then returns disabled settings, and it still
    // refuses a token or allow-anyone given without --http.
    options.http = httpValue(
        parser.values(http),
        parser.isSet(httpTokenFile) ? std::optional(parser.values(httpTokenFile).last()) : std::nullopt,
        parser.isSet(httpAllowAnyone), &result.warnings);
    // Port 1 on its own is allowed with --once; any other port number is refused.
    if (options.once && std::any_of(options.portDevices.begin(), options.portDevices.end(),
                                    [](const auto& chosen) { return chosen.first != 1; }))
      throw Failure{QStringLiteral("--once reads Com1 only: give its source as --port 1=SOURCE.")};
  } catch (const Failure& failure) {
    return fail(failure.message);
  }

  // The lists come only after every check, so a wrong option still fails with exit code 2. When
  // both lists are asked for, the sensor list is appended to the port list.
  if (parser.isSet(listPortsOption)) {
    result.exitCode = 0;
    result.text = listPorts ? listPorts() : QString();
  }
  if (parser.isSet(listSensorsOption)) {
    result.exitCode = 0;
    result.text += listSensors ? listSensors() : QString();
  }
  return result;
}

// A host containing ':' is bracketed as IPv6: "::1" with port 1883 gives "[::1]:1883", and
// "broker.lan" gives "broker.lan:1883". Without --mqtt the result is nullopt.
std::optional<QString> brokerText(const Options& options) {
  if (!options.mqtt) return std::nullopt;
  const QString& host = options.mqtt->host;
  return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(options.mqtt->port);
}

CommandLine readCommandLine(int argc, char** argv) {
  QStringList arguments;
  // Arguments are decoded with the locale's 8-bit encoding.
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  // The lists go out as they are made: a thermometer that takes its time
  // holds up only the lines after it.
  const auto print = [](const QString& text) {
    // Flushing after each piece makes a line show before a slow sensor is asked.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
  };
  CommandLine commandLine = parseCommandLine(
      arguments,
      [&] {
        print(formatSerialPorts(availableSerialPorts(sysfsRoot())));
        return QString();
      },
      [&] {
        writeSensorList(availableSerialPorts(sysfsRoot()), sysfsRoot(), print);
        return QString();
      });
  // Text is printed only when the program is to exit: to standard output for 0, otherwise to
  // standard error.
  if (commandLine.exitCode)
    std::fputs(commandLine.text.toLocal8Bit().constData(), *commandLine.exitCode == 0 ? stdout : stderr);
  // Warnings go to standard error, prefixed with the program name, whether or not the program
  // exits.
  for (const QString& warning : commandLine.warnings)
    std::fputs(
        QStringLiteral("%1: %2\n")
            .arg(arguments.isEmpty() ? QStringLiteral("ostrela") : QFileInfo(arguments.first()).fileName(),
                 warning)
            .toLocal8Bit()
            .constData(),
        stderr);
  return commandLine;
}
