/*
 * Turns source texts into SensorSource values and SensorSource values into texts, descriptions,
 * models and readers, by way of one table of kinds. Parsing offers the text to each kind in table
 * order. Every other operation looks up the kind by the value's enum. sensorSources makes the
 * factory for ports 1..3; it parses each port's chosen text and falls back to a serial device when
 * the text is no source.
 */
#include "sensor/SensorSource.h"

#include "sensor/SourceKinds.h"
#include "sensor/SysfsThermometers.h"

namespace {

// Every kind of source, in the order they claim a text; a serial device
// takes any path, so it comes last.
const SourceKind* const Kinds[] = {
    &i2cSourceKind, &hwmonSourceKind, &oneWireSourceKind, &simulatedSourceKind, &serialSourceKind,
};

const SourceKind& kindOf(const SensorSource& source) {
  for (const SourceKind* kind : Kinds)
    if (kind->kind == source.kind) return *kind;
  // A kind missing from the table is treated as a serial port.
  return serialSourceKind;
}

}  // namespace

namespace sourcetext {

bool allOf(QStringView text, bool (*test)(char16_t)) {
  for (QChar c : text)
    if (!test(c.unicode())) return false;
  return true;
}

bool isOneWireId(QStringView id) {
  // Two lowercase hex digits, a dash, then twelve more, fifteen characters in all, as in
  // "28-0000012345ab".
  return id.size() == 15 && id[2] == u'-' && allOf(id.left(2), lowerHex) && allOf(id.mid(3), lowerHex);
}

QString sysfsRootOf(const SourceOptions& options) {
  return options.sysfsRoot.isEmpty() ? sysfsRoot() : options.sysfsRoot;
}

}  // namespace sourcetext

SensorSource serialSource(const QString& device) {
  SensorSource source;
  source.device = device;
  return source;
}

std::optional<SensorSource> parseSensorSource(const QString& given, QString* error) {
  const QString text = given.trimmed();
  // Only an empty or all-blank text keeps this reason; every kind's claim starts from a cleared
  // one.
  QString why = QStringLiteral("no source given");
  if (!text.isEmpty()) {
    for (const SourceKind* kind : Kinds) {
      SensorSource source;
      why.clear();
      // A kind that does not recognise the text passes it to the next kind.
      if (!kind->claim(text, source, why)) continue;
      // A kind that claims the text but sets a reason found it malformed; parsing stops there so
      // the serial kind cannot take the text as a device path.
      if (!why.isEmpty()) break;
      source.kind = kind->kind;
      return source;
    }
  }
  if (error) *error = why;
  return std::nullopt;
}

QString sourceText(const SensorSource& source) { return kindOf(source).text(source); }

QString describeSource(const SensorSource& source) { return kindOf(source).describe(source); }

QString sourceModel(const SensorSource& source) { return kindOf(source).model(source); }

std::unique_ptr<TemperatureSource> makeTemperatureSource(const SensorSource& source, int portNumber,
                                                         const SourceOptions& options) {
  return kindOf(source).make(source, portNumber, options);
}

std::unique_ptr<TemperatureSource> makeTemperatureSource(const SensorSource& source,
                                                         const SourceOptions& options) {
  // A source named directly counts as port 1.
  return makeTemperatureSource(source, 1, options);
}

SensorSources sensorSources(const PortDevices& chosen, const SourceOptions& options) {
  return [chosen, options](int portNumber) -> std::unique_ptr<TemperatureSource> {
    const QString text = portDevice(portNumber, chosen);
    const auto source = parseSensorSource(text);
    // A text that is not a source is used as a serial device path as it stands.
    return makeTemperatureSource(source ? *source : serialSource(text), portNumber, options);
  };
}
