// The service's own program: the monitoring core alone, on Qt Core, so that
// a thermometer service maps no GUI library. `ostrela --headless` and
// `ostrela --once` come here.
#include <csignal>
#include <cstdio>

#include "program/CommandLine.h"
#include "sensor/SensorList.h"
#include "sensor/SerialPortList.h"
#include "sensor/SysfsThermometers.h"
#include "service/Headless.h"
#include "service/Signals.h"
#include "shared/OpenFileLimit.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const CommandLine commandLine = parseCommandLine(
      arguments, [] { return formatSerialPorts(availableSerialPorts(sysfsRoot())); },
      [] { return formatSensorList(availableSerialPorts(sysfsRoot()), sysfsRoot()); });
  if (commandLine.exitCode) {
    std::fputs(commandLine.text.toLocal8Bit().constData(), *commandLine.exitCode == 0 ? stdout : stderr);
    return *commandLine.exitCode;
  }
  const Options& options = commandLine.options;
  if (options.once) {
    // One reading ends as any command does when it is stopped.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, number);
    ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    return runOnce(argc, argv, {options.simulatedSensor, options.portDevices, options.json});
  }
  // A service is told to stop or reload at any moment, also while it starts:
  // what the starting program held back comes in now.
  UnixSignals::catchEarly();
  // A server may take many clients: descriptors for them all.
  raiseOpenFileLimit();
  return runHeadless(argc, argv, {options.configFile, brokerText(options), options.remotePort});
}
