#pragma once

#include <QByteArray>
#include <QStringView>

// The text in the Windows-1252 code page the log files are written in; a
// character the code page lacks becomes '?'.
QByteArray toWindows1252(QStringView text);
