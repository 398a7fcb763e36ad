#include "shared/PasswordFile.h"

#include <QFile>

std::optional<QByteArray> readPasswordFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Editors end the line, on Windows with CR LF; neither is part of the password.
  QByteArray line = file.readLine(4096);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line;
}
