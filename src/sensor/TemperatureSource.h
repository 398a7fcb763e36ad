#pragma once

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>

#include "sensor/Ds1621Bus.h"
#include "sensor/ModemLines.h"
#include "sensor/SensorResult.h"

// Something one port choice reads: a DS1621 on modem lines or on I²C, a
// hardware-monitoring thermometer, a 1-Wire thermometer. Used by one thread.
class TemperatureSource {
 public:
  virtual ~TemperatureSource() = default;
  // One reading in °C, or why there is none. Sources with a conversion time
  // of their own call `waitForConversion` for it.
  virtual SensorResult read(const ConversionWait& waitForConversion) = 0;
  // Releases what the source holds open; the next read opens it again.
  virtual void close() = 0;

  // How long one step of a reading may take on the reading thread before it
  // is set aside as stuck.
  virtual std::chrono::milliseconds deadline() const { return std::chrono::seconds(5); }
  // A reading in two steps around the conversion, so the reading thread
  // serves other sources meanwhile: begin() gives the result, or nothing when
  // finish() is to follow once the conversion time has passed. A source
  // without steps of its own reads at once, waiting in `waitForConversion`.
  virtual std::optional<SensorResult> begin(const ConversionWait& waitForConversion) {
    return read(waitForConversion);
  }
  virtual SensorResult finish() { return SensorResult::failed(readfailure::BusError); }
};

// A DS1621 on the two-wire bus made of one serial port's modem lines. The
// port stays open between readings; a failed reading closes it, so an
// adapter unplugged and plugged back is opened afresh by the next one.
class ModemLinesSource final : public TemperatureSource {
 public:
  explicit ModemLinesSource(std::unique_ptr<ModemLines> lines);
  ~ModemLinesSource() override;
  SensorResult read(const ConversionWait& waitForConversion) override;
  void close() override;
  std::optional<SensorResult> begin(const ConversionWait&) override;
  SensorResult finish() override;
  ModemLines& lines() { return *lines_; }

 private:
  SensorResult closedOnFailure(SensorResult result);

  std::unique_ptr<ModemLines> lines_;
  std::unique_ptr<class Iic> bus_;
  bool chipAnswered_ = false;
};

using TemperatureSourceFactory = std::function<std::unique_ptr<TemperatureSource>(int portNumber)>;

// Makes the source of port 1, 2 or 3. Takes either a maker of sources or a
// maker of modem lines, whose lines then carry a DS1621.
class SensorSources {
 public:
  SensorSources() = default;
  template <typename F>
  requires(!std::same_as<F, SensorSources> &&
           std::convertible_to<std::invoke_result_t<F&, int>, std::unique_ptr<TemperatureSource>>)
      SensorSources(F make)
      : make_(std::move(make)) {}
  template <typename F>
  requires std::convertible_to<std::invoke_result_t<F&, int>, std::unique_ptr<ModemLines>> SensorSources(
      F lines)
      : make_(fromLines(ModemLinesFactory(std::move(lines)))) {}

  // Null when there is nothing for the port; may throw.
  std::unique_ptr<TemperatureSource> operator()(int portNumber) const {
    return make_ ? make_(portNumber) : nullptr;
  }

 private:
  static TemperatureSourceFactory fromLines(ModemLinesFactory lines);
  TemperatureSourceFactory make_;
};
