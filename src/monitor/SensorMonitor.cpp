/*
 * Builds one sensor's alarm, cycle and remote link in member order, each later one given
 * references to the earlier ones, and re-emits both their notices as its own.
 */
#include "monitor/SensorMonitor.h"

SensorMonitor::SensorMonitor(ProgramState& state, const Clock& clock, Setup setup, QObject* parent)
    : QObject(parent),
      alarm_(clock),
      cycle_(state, clock, alarm_, std::move(setup.sources), std::move(setup.programDir),
             setup.conversionWait),
      link_(state, clock, cycle_, setup.remote) {
  connect(&cycle_, &MonitorCycle::notice, this, &SensorMonitor::notice);
  connect(&link_, &RemoteLink::notice, this, &SensorMonitor::notice);
}

SensorMonitor::~SensorMonitor() = default;
