#include "sensor/SensorFactories.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include "sensor/Ds1621Simulator.h"
#include "sensor/SerialPortLines.h"

double driftingCelsius(double seconds) {
  constexpr double tau = 2.0 * std::numbers::pi;
  return 21.0 + 1.2 * std::sin(tau * seconds / 1800.0) + 0.4 * std::sin(tau * seconds / 420.0 + 1.0);
}

ModemLinesFactory serialPortFactory() {
  return [](int portNumber) -> std::unique_ptr<ModemLines> {
    return std::make_unique<LineChangeFilter>(std::make_unique<SerialPortLines>(portNumber));
  };
}

ModemLinesFactory simulatedSensorFactory(std::optional<double> celsius) {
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

std::optional<std::optional<double>> parseSimulatedSensorArg(const QStringList& args) {
  static const QString flag = QStringLiteral("--simulated-sensor");
  std::optional<std::optional<double>> choice;
  for (const QString& arg : args) {
    if (arg == flag) {
      choice = std::optional<double>();
    } else if (arg.startsWith(flag + QLatin1Char('='))) {
      bool ok = false;
      const double value = arg.mid(flag.size() + 1).trimmed().toDouble(&ok);
      choice = ok && std::isfinite(value) ? std::optional<double>(value) : std::optional<double>();
    }
  }
  return choice;
}
