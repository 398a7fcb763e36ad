// The simulated DS1621: "simulated" drifts around 21 °C, "simulated:CELSIUS" holds it.
#include "sensor/SensorFactories.h"
#include "sensor/SourceKinds.h"

namespace {

bool claim(const QString& text, SensorSource& source, QString& error) {
  const auto choice = simulatedChoice(text);
  // Returning false lets the other kinds try the text. A malformed temperature is still claimed,
  // with `error` set.
  if (!choice) return false;
  if (!choice->valid) error = QStringLiteral("simulated:CELSIUS needs a temperature such as 21.5");
  source.celsius = choice->celsius;
  return true;
}

QString text(const SensorSource& source) {
  // Writes the text back so that it claims again: a held 21.5 gives "simulated:21.5".
  return source.celsius ? QStringLiteral("simulated:") + QString::number(*source.celsius)
                        : QStringLiteral("simulated");
}

QString describe(const SensorSource&) { return QStringLiteral("a simulated DS1621"); }

QString model(const SensorSource&) { return QStringLiteral("DS1621 thermometer (simulated)"); }

std::unique_ptr<TemperatureSource> make(const SensorSource& source, int portNumber, const SourceOptions&) {
  // The simulated lines for the port carry the same DS1621 reading as real modem lines.
  return std::make_unique<ModemLinesSource>(simulatedSensorFactory(source.celsius)(portNumber));
}

}  // namespace

const SourceKind simulatedSourceKind{SensorSource::Kind::Simulated, claim, text, describe, model, make};
