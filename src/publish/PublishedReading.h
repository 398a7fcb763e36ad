#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One reading as the program shows it and as it was read, handed to the publisher.
struct PublishedReading {
  std::optional<double> fahrenheit;  // as shown, rounded; nothing when the box holds no number
  std::optional<double> celsius;
  std::optional<double> readCelsius;  // as read, at the sensor's own precision: what metrics carry
  bool fahrenheitShown = false;       // the reading's own unit, the converter's input
  QDateTime time;
  QString status;  // the main panel's status word
  QString error;   // why a failed read failed, when that is told; empty otherwise
  bool alarm = false;
  QString label;  // the thermometer's title
  QString model;  // the kind of thermometer read, such as "DS18B20 thermometer (1-Wire)"; empty: a DS1621
};
