#pragma once

#include <QString>
#include <optional>

// Playing time of a RIFF/WAVE file in milliseconds, read from its header;
// nothing when the file is missing, unreadable or not a wave file.
std::optional<int> wavLengthMs(const QString& file);
