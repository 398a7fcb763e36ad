#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include "sensor/ModemLines.h"

// Devices chosen for ports 1..3 (e.g. a USB adapter for Com2); a port not
// listed uses the platform's own serial port.
using PortDevices = std::map<int, QString>;

// Makes the lines of port `portNumber` on `device`; tests hand in a fake.
using DeviceLinesMaker = std::function<std::unique_ptr<ModemLines>(int portNumber, const QString& device)>;

// The device port 1..3 uses: the chosen one, else the platform's default.
QString portDevice(int portNumber, const PortDevices& devices);

// Real serial ports 1..3 on their devices, switching a line only when it
// changes. `make` defaults to the platform's serial port.
ModemLinesFactory serialPortFactory(PortDevices devices = {}, DeviceLinesMaker make = {});

// A simulated DS1621 on every port: at `celsius` when given, otherwise
// drifting gently around 21 °C so that successive readings differ.
ModemLinesFactory simulatedSensorFactory(std::optional<double> celsius);

// The simulated sensor as a source's text names it: "simulated" (drifting)
// or "simulated:CELSIUS". Nothing for a text that does not start so; not
// `valid` when what follows is no temperature.
struct SimulatedChoice {
  std::optional<double> celsius;
  bool valid = true;
};
std::optional<SimulatedChoice> simulatedChoice(const QString& text);

// The drifting simulated temperature `seconds` after start: two slow waves,
// at most about 0.6 °C per minute and within 1.6 °C of 21 °C.
double driftingCelsius(double seconds);

// What each of ports 1..3 reads, for the port choices' tool tips.
QStringList portDescriptions(bool simulated, const PortDevices& devices);

// The kind of thermometer each of ports 1..3 reads, for dashboards.
QStringList portModels(bool simulated, const PortDevices& devices);
