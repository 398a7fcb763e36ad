/*
 * Reads a DS1621 over the modem lines through an Iic bus in two steps, begin and finish. read runs
 * both around `waitForConversion`. chipAnswered_ carries state from one step to the next. Every
 * failed result passes through closedOnFailure, which closes the bus, so the next reading opens
 * the port afresh.
 */
#include "sensor/TemperatureSource.h"

#include "sensor/Iic.h"
#include "sensor/ReadTemperature.h"

ModemLinesSource::ModemLinesSource(std::unique_ptr<ModemLines> lines)
    : lines_(std::move(lines)), bus_(std::make_unique<Iic>()) {}

ModemLinesSource::~ModemLinesSource() = default;

SensorResult ModemLinesSource::read(const ConversionWait& waitForConversion) {
  // begin gives a result only when starting failed; otherwise the reading goes on.
  if (auto failed = begin(waitForConversion)) return std::move(*failed);
  try {
    waitForConversion();
  } catch (...) {
    // A throwing wait counts as a bus error and closes the port.
    return closedOnFailure(SensorResult::failed(readfailure::BusError));
  }
  return finish();
}

std::optional<SensorResult> ModemLinesSource::begin(const ConversionWait&) {
  if (auto failed = startReadTemperature(*bus_, *lines_, chipAnswered_)) return closedOnFailure(*failed);
  return std::nullopt;
}

SensorResult ModemLinesSource::finish() {
  return closedOnFailure(finishReadTemperature(*bus_, chipAnswered_));
}

SensorResult ModemLinesSource::closedOnFailure(SensorResult result) {
  if (!result.ok()) {
    // A throw from close is swallowed, so the caller still gets the original failure.
    try {
      close();
    } catch (...) {
      // A port that will not close now is tried again by the next reading's open.
    }
  }
  return result;
}

void ModemLinesSource::close() {
  if (bus_->BusPort() != nullptr) bus_->IicClose();
}

TemperatureSourceFactory SensorSources::fromLines(ModemLinesFactory lines) {
  return [lines = std::move(lines)](int portNumber) -> std::unique_ptr<TemperatureSource> {
    // An empty maker, or lines that are null, give no source for the port.
    if (!lines) return nullptr;
    auto made = lines(portNumber);
    if (!made) return nullptr;
    return std::make_unique<ModemLinesSource>(std::move(made));
  };
}
