#pragma once
// The status page: one card per sensor, rendered whole on the server.

#include <QByteArray>

#include "http/StatusSnapshot.h"

namespace http {

// The page's HTML. It needs no script to show the values; its one inline
// script fetches the page again each period and swaps the cards in.
QByteArray statusPage(const StatusSnapshot& snapshot);

// The last hour of a sensor as an inline SVG chart, in the unit it shows.
QString historyChart(const SensorStatus& sensor, qint64 nowMsecs);

// The Content-Security-Policy that lets the page's own style and script run
// and nothing else.
QByteArray pagePolicy();

}  // namespace http
