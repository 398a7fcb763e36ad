#pragma once
// The Prometheus text exposition of a snapshot.

#include <QByteArray>
#include <QString>

#include "http/StatusSnapshot.h"

namespace http {

// A label value as the text format takes it: backslash, double quote and line
// feed escaped.
QString escapeLabel(const QString& value);

// Every metric with its HELP and TYPE lines, version 0.0.4 of the text format.
QByteArray metricsText(const StatusSnapshot& snapshot);

}  // namespace http
