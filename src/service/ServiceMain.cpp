// The service's own program: the monitoring core alone, on Qt Core, so that
// a thermometer service maps no GUI library. `ostrela --headless` and
// `ostrela --once` come here.
#include <csignal>

#include "program/CommandLine.h"
#include "program/Signals.h"
#include "service/Headless.h"
#include "shared/OpenFileLimit.h"

int main(int argc, char** argv) {
  const CommandLine commandLine = readCommandLine(argc, argv);
  if (commandLine.exitCode) return *commandLine.exitCode;
  const Options& options = commandLine.options;
  if (options.once) {
    // One reading ends as any command does when it is stopped.
    UnixSignals::letIn();
    return runOnce(argc, argv, {options.simulatedSensor, options.portDevices, options.json});
  }
  // A reader of its output that goes away (| head -1) is no reason to die:
  // the journal's lines are dropped instead.
  std::signal(SIGPIPE, SIG_IGN);
  // A service is told to stop or reload at any moment, also while it starts:
  // what the starting program held back comes in now.
  UnixSignals::catchEarly();
  // A server may take many clients: descriptors for them all.
  raiseOpenFileLimit();
  return runHeadless(argc, argv, {options.configFile, brokerText(options), options.remotePort});
}
