#include "shared/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <cerrno>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Enough for any real settings file; a larger one is read no further.
constexpr qint64 MaxBytesRead = 4 * 1024 * 1024;

QStringView stripQuotes(QStringView value) {
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == u'"' || first == u'\'') && value.back() == first) return value.mid(1, value.size() - 2);
  }
  return value;
}

// Where a ';' comment starts, or -1; a ';' inside a quoted start is kept.
qsizetype commentStart(QStringView value) {
  qsizetype from = 0;
  if (value.startsWith(u'"') || value.startsWith(u'\'')) from = value.indexOf(value.front(), 1) + 1;
  return value.indexOf(u';', from);
}

QString indexKey(QStringView section, QStringView key) {
  return section.trimmed().toString().toCaseFolded() + u'\n' + key.trimmed().toString().toLower();
}

// Only a regular file is a settings file; anything else (a pipe, a device, a
// folder) is unreadable. Opened without blocking, so a pipe under the file's
// name cannot hold up the start.
SettingsFile::Status openRegularFile(QFile& file, const QString& path) {
  using Status = SettingsFile::Status;
#if defined(Q_OS_UNIX)
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Unreadable;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    return Status::Read;
  ::close(fd);
  return Status::Unreadable;
#else
  const QFileInfo info(path);
  if (!info.exists()) return Status::Missing;
  file.setFileName(path);
  return info.isFile() && file.open(QIODevice::ReadOnly) ? Status::Read : Status::Unreadable;
#endif
}

}  // namespace

SettingsFile SettingsFile::read(const QString& path, const Rules& rules) {
  SettingsFile result;
  QFile file;
  result.status_ = openRegularFile(file, path);
  if (!result.found()) return result;

  const QByteArray bytes = file.read(MaxBytesRead);
  // Text that is not valid UTF-8 may be in an 8-bit code page; the file's
  // rules say which, rather than losing its accented letters.
  QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
  QString text = decoder(bytes);
  if (decoder.hasError() && rules.eightBit) text = rules.eightBit(bytes);

  QString section;  // folded; empty where no section is read
  QList<QString> sectionsSeen;
  int number = 0;
  // CR LF and a lone CR end a line as LF does.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  for (const QStringView rawLine : QStringTokenizer(text, u'\n')) {
    ++number;
    const QStringView line = rawLine.trimmed();
    if (line.isEmpty()) continue;
    Line out;
    out.number = number;
    if (line.startsWith(u'[')) {
      const qsizetype close = line.indexOf(u']');
      // A header without its bracket names no section: what follows it is not read.
      out.kind = Line::Kind::Section;
      out.name = close < 0 ? QString() : line.mid(1, close - 1).trimmed().toString();
      out.closed = close >= 0;
      if (close >= 0) out.trailing = line.mid(close + 1).trimmed().toString();
      const QString folded = out.name.toCaseFolded();
      // Only the first section of that name counts.
      section = out.name.isEmpty() || sectionsSeen.contains(folded) ? QString() : folded;
      if (!section.isEmpty()) sectionsSeen.append(section);
      result.lines_.append(out);
      continue;
    }
    if (line.startsWith(u';') || (rules.hashComments && line.startsWith(u'#'))) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0) {
      out.kind = Line::Kind::Value;
      out.name = line.left(eq).trimmed().toString();
      QStringView value = line.mid(eq + 1).trimmed();
      if (const qsizetype comment = rules.inlineComments ? commentStart(value) : -1; comment >= 0) {
        out.comment = value.mid(comment + 1).trimmed().toString();
        value = value.left(comment).trimmed();
      }
      value = stripQuotes(value);
      if (rules.maxValueLength > 0) value = value.left(rules.maxValueLength);
      out.value = value.trimmed().toString();
    }
    result.lines_.append(out);
    if (out.kind != Line::Kind::Value || section.isEmpty()) continue;
    const QString key = indexKey(section, out.name);
    if (!result.index_.contains(key)) result.index_.insert(key, result.lines_.size() - 1);
  }
  return result;
}

const SettingsFile::Line* SettingsFile::find(QStringView section, QStringView key) const {
  const auto it = index_.constFind(indexKey(section, key));
  return it == index_.constEnd() ? nullptr : &lines_[*it];
}

std::optional<QString> SettingsFile::value(QStringView section, QStringView key) const {
  if (const Line* line = find(section, key)) return line->value;
  return std::nullopt;
}
