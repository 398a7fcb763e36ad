#include "service/ServiceSource.h"

#include "sensor/SensorFactories.h"
#include "sensor/SensorSource.h"

namespace {

std::optional<SensorSource> parsed(const QString& source, QString* why) {
  const QString text = source.trimmed();
  // An empty source is the platform's own first serial port.
  return parseSensorSource(text.isEmpty() ? portDevice(1, {}) : text, why);
}

}  // namespace

std::optional<SensorSources> sourceFactory(const QString& source, QString* why) {
  const auto named = parsed(source, why);
  if (!named) return std::nullopt;
  // The sensor's one source, whatever port the reader asks for.
  return SensorSources([named = *named](int) { return makeTemperatureSource(named); });
}

QString sourceModelOf(const QString& source) {
  const auto named = parsed(source, nullptr);
  return named ? sourceModel(*named) : sourceModel(serialSource(source.trimmed()));
}
