#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct PasswordFileReading {
  std::optional<QByteArray> password;  // nothing when it cannot be read
  QString why;                         // why not, when it cannot
  QString warning;                     // read, but open to others: the mode, to be said
};

// The password in a password file: its first line (up to 4095 bytes) without
// the line end. Only a regular file is read, opened without blocking, so a
// pipe or a device under its name neither hangs the start nor gives a
// password of NUL bytes.
PasswordFileReading readPasswordFileChecked(const QString& path);

inline std::optional<QByteArray> readPasswordFile(const QString& path) {
  return readPasswordFileChecked(path).password;
}
