#pragma once

#include <memory>

#include "chart/ChartWindow.h"
#include "chart/QtChartWindow.h"

// The chart window made in-process, for tests and benchmarks that link the
// chart's objects instead of loading the module.
inline ChartFactory directChartFactory() {
  return [](ChartHost& host, UserMessages& messages, const Clock& clock, const QString& chartsDir) {
    return std::unique_ptr<ChartWindow>(std::make_unique<QtChartWindow>(host, messages, clock, chartsDir));
  };
}
