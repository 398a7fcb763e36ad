#pragma once
// What the sysfs thermometers share in reading their files.

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstddef>
#include <string_view>

namespace sysfsfiles {

std::string_view trimmedText(std::string_view text);

// A name or label: sysfs gives them as regular files; anything else (a pipe
// in a tree that is no sysfs) could block for ever and names nothing.
QString firstLine(const QString& path);

// A small file's text: open, read, close, nothing else. Sysfs hands a value
// file over in one read. The error number is kept for telling a missing file.
struct SmallFile {
  char text[256];
  std::size_t size = 0;
  int error = 0;
  bool read(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      return false;
    }
    const ssize_t got = ::read(fd, text, sizeof text);
    error = got < 0 ? errno : 0;
    ::close(fd);
    size = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got >= 0;
  }
  std::string_view view() const { return {text, size}; }
};

}  // namespace sysfsfiles
