#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The text in the Windows-1252 code page the log files are written in. Direction
// marks are left out, the Arabic decimal and thousands separators become "." and
// ",", the narrow no-break space a no-break space; any other character the code
// page lacks becomes '?'.
QByteArray toWindows1252(QStringView text);

// Text written in that code page; its five unused bytes stand for the C1
// control characters of the same number, as Windows reads them.
QString fromWindows1252(QByteArrayView bytes);
