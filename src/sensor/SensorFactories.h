#pragma once

#include <QStringList>
#include <optional>

#include "sensor/ModemLines.h"

// Real serial ports 1..3, switching a line only when it changes.
ModemLinesFactory serialPortFactory();

// A simulated DS1621 on every port: at `celsius` when given, otherwise
// drifting gently around 21 °C so that successive readings differ.
ModemLinesFactory simulatedSensorFactory(std::optional<double> celsius);

// The drifting simulated temperature `seconds` after start: two slow waves,
// at most about 0.6 °C per minute and within 1.6 °C of 21 °C.
double driftingCelsius(double seconds);

// The simulated-sensor choice on a command line: nothing when
// "--simulated-sensor" is absent; an empty inner value for the bare flag (or
// an unusable number); the temperature for "--simulated-sensor=CELSIUS".
std::optional<std::optional<double>> parseSimulatedSensorArg(const QStringList& args);
