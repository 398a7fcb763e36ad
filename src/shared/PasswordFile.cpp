/*
 * Opens the named file read-only and without blocking, and refuses anything but a regular file. It
 * takes the first line, without its line end, as the password. A warning is added when the group
 * or others hold any permission bit.
 */
#include "shared/PasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

PasswordFileReading readPasswordFileChecked(const QString& path) {
  PasswordFileReading out;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // The system's error text for the failed open, in lower case to fit into a sentence.
    out.why = QString::fromLocal8Bit(std::strerror(errno)).toLower();
    return out;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    out.why = QStringLiteral("not a regular file");
    return out;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    out.why = QStringLiteral("cannot be read");
    return out;
  }
  // Editors end the line, on Windows with CR LF; neither is part of the password.
  QByteArray line = file.readLine(4096);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  out.password = line;
  // Any read, write or execute bit for the group or others triggers the warning. The mode is
  // written in octal and padded to four digits, so 0644 shows as "0644".
  if (info.st_mode & (S_IRWXG | S_IRWXO))
    out.warning = QStringLiteral("%1 can be read by others (mode %2); chmod 600 it")
                      .arg(path, QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
  return out;
}
