#include "logging/LineAppend.h"

#include <QFile>
#include <thread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool lockWithin(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Every byte out, or false; a short write is followed by one more try, which
// then reports the error (ENOSPC, EFBIG with SIGXFSZ ignored).
bool writeAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

bool appendWholeLine(const QString& path, const QByteArray& line, std::chrono::milliseconds lockWait) {
  if (path.isEmpty()) return false;
  // Non-blocking so that a pipe or device under the log's name cannot stall the cycle.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return false;
  bool written = false;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lockWithin(fd, lockWait)) {
    // The length is taken under the lock: no other writer can move the end now.
    const off_t before = ::lseek(fd, 0, SEEK_END);
    written = before >= 0 && writeAll(fd, line.constData(), line.size());
    if (!written && before >= 0) {
      // The log only ever holds whole lines, so the next line cannot be glued onto a torn one.
      while (::ftruncate(fd, before) != 0 && errno == EINTR) {
      }
    }
    ::flock(fd, LOCK_UN);
  }
  if (::close(fd) != 0 && errno != EINTR) written = false;
  return written;
}

#else

bool appendWholeLine(const QString& path, const QByteArray& line, std::chrono::milliseconds) {
  if (path.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
  const qint64 before = file.size();
  if (file.write(line) == line.size() && file.flush()) return true;
  file.resize(before);
  return false;
}

#endif
