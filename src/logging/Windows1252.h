#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The text in the Windows-1252 code page the log files are written in; a
// character the code page lacks becomes '?'.
QByteArray toWindows1252(QStringView text);

// Text written in that code page; its five unused bytes stand for the C1
// control characters of the same number, as Windows reads them.
QString fromWindows1252(QByteArrayView bytes);
