#pragma once

#include <QList>
#include <QString>

#include "sensor/SerialPortList.h"

// Every source this computer offers, each line starting with the text that
// --port N= takes: the serial ports, the I²C buses, each hardware-monitoring
// thermometer with its chip, label and value, each 1-Wire thermometer with
// its value. A kind with nothing found says briefly how to enable it.
QString formatSensorList(const QList<SerialPortEntry>& serialPorts, const QString& sysfsRoot);
