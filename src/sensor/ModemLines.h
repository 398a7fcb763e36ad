#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "sensor/SensorResult.h"

// The three modem-control lines of one serial port that carry the two-wire
// bus: DTR (SDA out), RTS (SCL) and CTS (SDA in). Every operation may throw
// PortError; the sensor read-out turns that into a failed result with its reason.
class PortError : public std::runtime_error {
 public:
  explicit PortError(const std::string& what, QString reason = readfailure::BusError)
      : std::runtime_error(what), reason_(std::move(reason)) {}
  // What a reading that met it says: "no such device", "permission denied", "bus error".
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

class ModemLines {
 public:
  virtual ~ModemLines() = default;
  virtual void open() = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual void setDtr(bool high) = 0;
  virtual void setRts(bool high) = 0;
  virtual bool cts() = 0;
  virtual int portNumber() const = 0;  // 1 to 3
};

// Makes the lines of port 1, 2 or 3 (a real serial port or a simulated sensor).
using ModemLinesFactory = std::function<std::unique_ptr<ModemLines>(int portNumber)>;
