#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "sensor/ModemLines.h"

// What one SOURCE text reads, for every port choice: "simulated",
// "simulated:CELSIUS", or a device as --port N=DEVICE takes it; empty is the
// platform's first serial port. Nothing, with the reason in `why`, for a text
// that does not parse.
std::optional<ModemLinesFactory> sourceFactory(const QString& source, QString* why = nullptr);

// The source every port choice reads, changeable while the sensor reader
// runs: lines made before a change give way to the new source's lines when
// the port is next opened.
class SourceSwitch {
 public:
  explicit SourceSwitch(ModemLinesFactory initial);
  // Thread-safe; the reader's worker calls the factory.
  void set(ModemLinesFactory next);
  // Hand this to the sensor reader.
  ModemLinesFactory factory();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};
