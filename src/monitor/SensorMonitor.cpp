#include "monitor/SensorMonitor.h"

SensorMonitor::SensorMonitor(ProgramState& state, const Clock& clock, MonitorViews& views, Setup setup,
                             QObject* parent)
    : QObject(parent),
      alarm_(clock),
      cycle_(state, clock, alarm_, views, std::move(setup.sources), std::move(setup.programDir),
             setup.conversionWait),
      link_(state, clock, cycle_, views, setup.remote) {}

SensorMonitor::~SensorMonitor() = default;
