#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The password in a password file: its first line (up to 4095 bytes) without
// the line end. Empty when the file cannot be read.
std::optional<QByteArray> readPasswordFile(const QString& path);
