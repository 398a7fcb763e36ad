#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "sensor/TemperatureSource.h"

// What one SOURCE text reads, for every port choice: "simulated",
// "simulated:CELSIUS", or anything --port N= takes; empty is the platform's
// first serial port. Nothing, with the reason in `why`, for a text that does
// not parse.
std::optional<SensorSources> sourceFactory(const QString& source, QString* why = nullptr);

// The source every port choice reads, changeable while the sensor reader
// runs: a source made before a change gives way to the new one at its next
// reading.
class SourceSwitch {
 public:
  explicit SourceSwitch(SensorSources initial);
  // Thread-safe; the reader's worker calls the sources.
  void set(SensorSources next);
  // Hand this to the sensor reader.
  SensorSources factory();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};
