#pragma once

#include <QString>
#include <optional>

#include "sensor/TemperatureSource.h"

// What one SOURCE text reads: "simulated", "simulated:CELSIUS", or anything
// --port N= takes; empty is the platform's first serial port. The sensor
// names its source directly: every port asked for is that one source.
// Nothing, with the reason in `why`, for a text that does not parse.
std::optional<SensorSources> sourceFactory(const QString& source, QString* why = nullptr);

// The kind of thermometer a SOURCE text reads, for dashboards.
QString sourceModelOf(const QString& source);
