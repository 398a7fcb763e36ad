#include "vovoviz/Ini.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <cmath>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "logging/Windows1252.h"
#include "shared/LeadingNumber.h"
#include "shared/OptionButtons.h"

namespace {

// Enough for any real settings file; a larger one is read no further.
constexpr qint64 MaxBytesRead = 4 * 1024 * 1024;
constexpr int MaxValueLength = 127;

QString stripQuotes(const QString& value) {
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == u'"' || first == u'\'') && value.back() == first) return value.mid(1, value.size() - 2);
  }
  return value;
}

// Only a regular file is a settings file; anything else (a pipe, a device, a
// folder) counts as missing. Opened without blocking, so a pipe under the
// file's name cannot hold up the start.
bool openRegularFile(QFile& file, const QString& path) {
#if defined(Q_OS_UNIX)
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  return false;
#else
  if (!QFileInfo(path).isFile()) return false;
  file.setFileName(path);
  return file.open(QIODevice::ReadOnly);
#endif
}

}  // namespace

IniSection IniSection::load(const QString& path, const QString& section) {
  IniSection result;
  QFile file;
  if (!openRegularFile(file, path)) return result;
  result.found_ = true;

  const QByteArray bytes = file.read(MaxBytesRead);
  // Files edited on Windows are in its 8-bit code page unless they start with
  // a byte-order mark; text that is not valid UTF-8 is read in that code page
  // rather than losing its accented letters.
  QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
  QString text = decoder(bytes);
  if (decoder.hasError()) text = fromWindows1252(bytes);

  bool inSection = false;
  bool sectionSeen = false;
  for (const QStringView rawLine : QStringTokenizer(text, u'\n')) {
    const QStringView line = rawLine.trimmed();
    if (line.startsWith(u'[')) {
      const qsizetype close = line.indexOf(u']');
      // A header without its bracket names no section: what follows it is not read.
      const QStringView name = close < 0 ? QStringView() : line.mid(1, close - 1).trimmed();
      const bool match = name.compare(section, Qt::CaseInsensitive) == 0;
      // Only the first section of that name counts.
      inSection = match && !sectionSeen;
      if (match) sectionSeen = true;
      continue;
    }
    if (!inSection || line.startsWith(u';')) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed().toString().toLower();
    if (key.isEmpty() || result.values_.contains(key)) continue;
    const QString value = stripQuotes(line.mid(eq + 1).trimmed().toString());
    result.values_.insert(key, value.left(MaxValueLength).trimmed());
  }
  return result;
}

std::optional<QString> IniSection::value(const QString& key) const {
  const auto it = values_.constFind(key.trimmed().toLower());
  if (it == values_.constEnd()) return std::nullopt;
  return *it;
}

namespace ini {

namespace {

IniSection readSettings(const QString& startDir) {
  return IniSection::load(QDir(startDir).filePath(QString::fromLatin1(FileName)),
                          QString::fromLatin1(Section));
}

QString captionOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return {};
}

bool hasCaption(QWidget* w) {
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QLabel*>(w);
}

void setCaption(QWidget* w, const QString& text) {
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(text);
}

// Check boxes take 0, 1 or 2, the number rounded to a whole one first (halves
// to even, as for any integer setting); option buttons are selected by any
// non-zero value. A value a control cannot take is skipped, as is a control
// without one.
void setValue(QWidget* w, double value) {
  if (auto* c = qobject_cast<QCheckBox*>(w)) {
    const double whole = std::nearbyint(value);
    // 1 is ticked and 2 greyed, unlike the order of Qt's states.
    if (whole == 0)
      c->setCheckState(Qt::Unchecked);
    else if (whole == 1)
      c->setCheckState(Qt::Checked);
    else if (whole == 2)
      c->setCheckState(Qt::PartiallyChecked);
  } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
    if (value != 0)
      r->click();
    else
      deselectOption(r);
  }
}

}  // namespace

QString ReadIni(const QString& startDir, const QString& key, const QString& defaultValue) {
  return readSettings(startDir).value(key).value_or(defaultValue);
}

bool LoadSettings(const QString& startDir, const QList<QWidget*>& controls) {
  const IniSection settings = readSettings(startDir);
  if (!settings.value(QStringLiteral("FileId"))
           .value_or(QStringLiteral("None"))
           .startsWith(QLatin1String("therm")))
    return false;
  for (QWidget* control : controls) {
    const QString prefix = QStringLiteral("form3.") + control->objectName();
    if (hasCaption(control)) {
      if (auto caption = settings.value(prefix + QStringLiteral(".caption"));
          caption && *caption != captionOf(control))
        setCaption(control, *caption);
    }
    if (auto value = settings.value(prefix + QStringLiteral(".value")))
      setValue(control, leadingNumber(*value));
  }
  return true;
}

}  // namespace ini
