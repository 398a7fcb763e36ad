#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "sensor/SerialPortList.h"

// Every source this computer offers, each line starting with the text that
// --port N= takes: the serial ports, the I²C buses, each hardware-monitoring
// thermometer with its chip, label and value, each 1-Wire thermometer with
// its value. A kind with nothing found says briefly how to enable it.
QString formatSensorList(const QList<SerialPortEntry>& serialPorts, const QString& sysfsRoot);

// The same, each line handed to `out` as soon as it is known: a thermometer
// that takes its time holds up only the lines after it.
using ListSink = std::function<void(const QString&)>;
void writeSensorList(const QList<SerialPortEntry>& serialPorts, const QString& sysfsRoot,
                     const ListSink& out);
