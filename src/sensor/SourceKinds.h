#pragma once

#include <QString>
#include <QStringView>
#include <memory>

#include "sensor/SensorSource.h"

// One kind of source, in a file of its own: how its text reads and is
// written back, what it is called, and its reader. SensorSource.cpp lists
// every kind in one table; a new kind is a new file and a line there.
struct SourceKind {
  SensorSource::Kind kind;
  // Takes `text` (trimmed, not empty) when it is written as this kind: true,
  // with `source` filled in, or with `error` saying why it is no good one.
  bool (*claim)(const QString& text, SensorSource& source, QString& error);
  QString (*text)(const SensorSource& source);
  QString (*describe)(const SensorSource& source);
  QString (*model)(const SensorSource& source);
  std::unique_ptr<TemperatureSource> (*make)(const SensorSource& source, int portNumber,
                                             const SourceOptions& options);
};

extern const SourceKind serialSourceKind;
extern const SourceKind i2cSourceKind;
extern const SourceKind hwmonSourceKind;
extern const SourceKind oneWireSourceKind;
extern const SourceKind simulatedSourceKind;

// Plain scans rather than regular expressions: the port choices are described
// at start-up, before the first paint, and a pattern is compiled on first use.
namespace sourcetext {
bool allOf(QStringView text, bool (*test)(char16_t));
inline bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool asciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool asciiAlnum(char16_t c) { return asciiDigit(c) || asciiLetter(c); }
inline bool lowerHex(char16_t c) { return asciiDigit(c) || (c >= u'a' && c <= u'f'); }
// A family code, "-" and twelve hex digits: 28-0000012345ab.
bool isOneWireId(QStringView id);
// The sysfs tree a source reads: the options' own, else sysfsRoot().
QString sysfsRootOf(const SourceOptions& options);
}  // namespace sourcetext
