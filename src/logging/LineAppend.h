#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

// Appends `line` to the regular file `path` (created when missing) as one
// whole line or not at all. The file is locked exclusively while the line goes
// in, so two copies of the program logging to one file neither lose nor tear
// lines; a lock held by another writer is waited for up to `lockWait`. A line
// that only partly got out (a full disk, a file size limit) is cut back off.
// True only when the whole line is in the file.
bool appendWholeLine(const QString& path, const QByteArray& line,
                     std::chrono::milliseconds lockWait = std::chrono::milliseconds(200));
