#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The one reader of settings files in the INI form, by the rules of the
// Windows profile reader: section and key names without regard to case, only
// the first section of a name counts and in it the first occurrence of a key,
// a line that starts with ';' is a comment, values are trimmed and lose one
// pair of matching quotes (" or '). Lines end in LF, CR LF or CR alone. Only a
// regular file is read, and only its first 4 MiB; a byte-order mark chooses
// the encoding, else UTF-8.
class SettingsFile {
 public:
  enum class Status { Read, Missing, Unreadable };

  // What differs between the files read this way.
  struct Rules {
    // A longer value is cut to this many characters (the Windows program's
    // buffer); 0: no limit.
    int maxValueLength = 0;
    // Whether ';' after a value also starts a comment (outside a quoted start).
    bool inlineComments = false;
    // Whether a line that starts with '#' is a comment too, as in most
    // configuration files people write by hand.
    bool hashComments = false;
    // Reads text that has no byte-order mark and is not valid UTF-8; without
    // it, such bytes become U+FFFD.
    QString (*eightBit)(QByteArrayView) = nullptr;
  };

  // Every line but blank ones and comments, in the file's order.
  struct Line {
    enum class Kind { Section, Value, Other };
    Kind kind = Kind::Other;
    int number = 0;  // from 1
    QString name;    // the section's or key's name as written, trimmed; empty for Other
    QString value;
    // What a strict reader refuses and a lenient one ignores: a section
    // header without its ']' or with text after it, and a ';' comment after a value.
    bool closed = true;
    QString trailing;
    QString comment;
  };

  static SettingsFile read(const QString& path, const Rules& rules);
  static SettingsFile read(const QString& path) { return read(path, Rules()); }

  Status status() const { return status_; }
  bool found() const { return status_ == Status::Read; }
  const QList<Line>& lines() const { return lines_; }

  // The line that gives `key` in `section`, or null.
  const Line* find(QStringView section, QStringView key) const;
  std::optional<QString> value(QStringView section, QStringView key) const;

 private:
  Status status_ = Status::Missing;
  QList<Line> lines_;
  QHash<QString, qsizetype> index_;  // folded "section\nkey" to its line in lines_
};
