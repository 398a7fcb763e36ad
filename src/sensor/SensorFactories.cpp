/*
 * Builds ModemLines factories for real serial ports and for simulated DS1621 sensors, works out
 * which device each of ports 1 to 3 uses, and describes each port for the user. The serial factory
 * wraps whatever lines its maker returns in a LineChangeFilter. The simulated factory gives each
 * port its own simulator, and all of them share the factory's start time.
 */
#include "sensor/SensorFactories.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include "sensor/Ds1621Simulator.h"
#include "sensor/SensorSource.h"
#include "sensor/SerialPortLines.h"

// Two sines around 21 °C, one of amplitude 1.2 with an 1800 s period and one of amplitude 0.4 with
// a 420 s period, shifted by 1 rad; at 0 s this gives 21 + 0.4·sin 1 ≈ 21.34 °C.
double driftingCelsius(double seconds) {
  constexpr double tau = 2.0 * std::numbers::pi;
  return 21.0 + 1.2 * std::sin(tau * seconds / 1800.0) + 0.4 * std::sin(tau * seconds / 420.0 + 1.0);
}

QString portDevice(int portNumber, const PortDevices& devices) {
  const auto chosen = devices.find(portNumber);
  // A port whose entry is present but empty counts as not chosen and falls back to the platform's
  // device name.
  return chosen != devices.end() && !chosen->second.isEmpty() ? chosen->second
                                                              : SerialPortLines::deviceNameFor(portNumber);
}

ModemLinesFactory serialPortFactory(PortDevices devices, DeviceLinesMaker make) {
  if (!make) {
    make = [](int portNumber, const QString& device) -> std::unique_ptr<ModemLines> {
      return std::make_unique<SerialPortLines>(portNumber, device);
    };
  }
  return
      [devices = std::move(devices), make = std::move(make)](int portNumber) -> std::unique_ptr<ModemLines> {
        return std::make_unique<LineChangeFilter>(make(portNumber, portDevice(portNumber, devices)));
      };
}

namespace {

QStringList perPort(const PortDevices& devices, const std::function<QString(const SensorSource&)>& say) {
  QStringList said;
  for (int port = 1; port <= 3; ++port) {
    const QString text = portDevice(port, devices);
    const auto source = parseSensorSource(text);
    // A text that no source kind parses is treated as a serial device name.
    said.append(say(source ? *source : serialSource(text)));
  }
  return said;
}

}  // namespace

QStringList portDescriptions(bool simulated, const PortDevices& devices) {
  if (simulated) return QStringList(3, QStringLiteral("a simulated DS1621"));
  return perPort(devices, describeSource);
}

QStringList portModels(bool simulated, const PortDevices& devices) {
  if (simulated) return QStringList(3, QStringLiteral("DS1621 thermometer (simulated)"));
  return perPort(devices, sourceModel);
}

std::optional<SimulatedChoice> simulatedChoice(const QString& given) {
  const QString text = given.trimmed();
  if (!text.startsWith(QLatin1String("simulated"))) return std::nullopt;
  // 9 is the length of "simulated". "simulated:20.5" gives 20.5 °C, while "simulatedX",
  // "simulated:abc" and "simulated:inf" are returned as not valid.
  const QString rest = text.mid(9);
  if (rest.isEmpty()) return SimulatedChoice{};
  bool ok = false;
  const double celsius = rest.startsWith(u':') ? rest.mid(1).toDouble(&ok) : 0.0;
  if (!ok || !std::isfinite(celsius)) return SimulatedChoice{std::nullopt, false};
  return SimulatedChoice{celsius, true};
}

ModemLinesFactory simulatedSensorFactory(std::optional<double> celsius) {
  // Captured once, so every sensor this factory makes drifts along the same timeline whenever it
  // was created.
  const auto since = std::chrono::steady_clock::now();
  return [celsius, since](int portNumber) -> std::unique_ptr<ModemLines> {
    // The data sheet's longest conversion, so the reader's wait is really tested.
    auto sensor = std::make_unique<Ds1621Simulator>(portNumber, std::chrono::milliseconds(1000));
    if (celsius) {
      sensor->setTemperature(*celsius);
    } else {
      sensor->setTemperatureSource([since] {
        return driftingCelsius(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count());
      });
    }
    return sensor;
  };
}
