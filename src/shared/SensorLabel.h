#pragma once

#include <QString>

// What a sensor is called in notices, metrics and the HTTP API: its name, else
// its title, else "default".
inline QString sensorLabel(const QString& name, const QString& title) {
  if (!name.isEmpty()) return name;
  const QString trimmed = title.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("default") : trimmed;
}
