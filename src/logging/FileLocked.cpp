/*
 * True when the log file can't be used now: an empty path, a failed open, or on Unix a non-regular
 * file or an exclusive flock held elsewhere. The Unix lock is taken without waiting and dropped at
 * once, and the open creates a missing file.
 */
#include <QFile>

#include "logging/LogRecorder.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool LogRecorder::FileLocked(const QString& path) {
  if (path.isEmpty()) return true;
  const QByteArray native = QFile::encodeName(path);
  // Non-blocking so that a pipe or device under the log's name cannot stall the cycle.
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return true;
  struct stat info {};
  bool locked = ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
  if (!locked) {
    locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked) ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return locked;
}

#else

bool LogRecorder::FileLocked(const QString& path) {
  if (path.isEmpty()) return true;
  QFile file(path);
  return !file.open(QIODevice::ReadWrite);
}

#endif
