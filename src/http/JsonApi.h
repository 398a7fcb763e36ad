#pragma once
// The JSON API's documents.

#include <QByteArray>

#include "http/StatusSnapshot.h"

namespace http {

// /api/v1/sensors: every sensor's value in °C and °F, shown text, status,
// alarm state and limits, and the time of its last reading.
QByteArray sensorsJson(const StatusSnapshot& snapshot);

// /api/v1/history: one sensor's last hour, oldest first.
QByteArray historyJson(const SensorStatus& sensor);

// {"error": TEXT}
QByteArray errorJson(const QString& text);

}  // namespace http
