#pragma once

#include <QString>
#include <cstdio>

#include "publish/PublishedReading.h"
#include "publish/Publisher.h"

namespace journal {

// One reading as a journal line: ISO time with offset, °C, °F, status, alarm.
// "-" stands for a value the converter did not show.
QString readingLine(const PublishedReading& reading);

// Writes one whole line and flushes it, so a journal sees it at once.
void writeLine(std::FILE* stream, const QString& line);

}  // namespace journal
