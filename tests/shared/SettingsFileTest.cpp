/*
 * Tests SettingsFile::read and the password file readers against files written into a temporary
 * folder. read reports a status, lists the parsed lines in file order, and looks values up by
 * section and key. Options cut long values, turn on ';' and '#' comments, and supply a decoder for
 * bytes that are not UTF-8. Password reading takes the first line of a regular file and refuses
 * pipes, devices and folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shared/PasswordFile.h"
#include "shared/SettingsFile.h"

namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  // Writes content to a file in the temporary folder, replacing any earlier one, and returns its
  // path; a failed open is reported, but the path is still returned.
  QString write(const QByteArray& content, const char* name = "settings.ini") {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    return path;
  }
  QTemporaryDir dir;
};

struct Lookup {
  const char* section;
  const char* key;
  // nullopt means the lookup must find nothing.
  std::optional<const char*> value;
};

// SCOPED_TRACE names each section/key pair. ASSERT stops at the first lookup whose presence is
// wrong, before any value is dereferenced.
void expectValues(const SettingsFile& file, std::initializer_list<Lookup> lookups) {
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(std::string(l.section) + "/" + l.key);
    const auto value = file.value(QString::fromLatin1(l.section), QString::fromLatin1(l.key));
    ASSERT_EQ(value.has_value(), l.value.has_value());
    if (value) {
      EXPECT_EQ(*value, QString::fromUtf8(*l.value));
    }
  }
}

TEST_F(SettingsFileTest, ReadsLikeTheWindowsProfileReader) {
  const SettingsFile file =
      SettingsFile::read(write("\xEF\xBB\xBF"
                               "top=before any section\r\n"
                               "; a comment\r\n"
                               "[Alpha]\r\n"
                               "  Key = first  \r\n"
                               "KEY=second\r\n"
                               "#hash=not a comment\r\n"
                               "double=\"  quoted ; kept  \"\r\n"
                               "single='x'\r\n"
                               "odd=\"x'\r\n"
                               "comment=a ; b\r\n"
                               "empty=\r\n"
                               "=no key\r\n"
                               "[ alpha ] trailing words\r\n"
                               "later=ignored\r\n"
                               "[Beta\r\n"
                               "open=ignored\r\n"
                               "[beta]\r\n"
                               "b=1\r\n"));
  ASSERT_TRUE(file.found());
  // Lookups ignore case and surrounding blanks in both names, and the first of two duplicate keys
  // wins. Quotes are stripped only when they match. Lines before any section belong to none. Keys
  // under the "[ alpha ] trailing words" and "[Beta" headers are not found.
  expectValues(file, {
                         {"alpha", "key", "first"},
                         {"ALPHA", " kEy ", "first"},
                         {"alpha", "#hash", "not a comment"},
                         {"alpha", "double", "quoted ; kept"},
                         {"alpha", "single", "x"},
                         {"alpha", "odd", "\"x'"},
                         {"alpha", "comment", "a ; b"},
                         {"alpha", "empty", ""},
                         {"alpha", "later", std::nullopt},
                         {"alpha", "top", std::nullopt},
                         {"", "top", std::nullopt},
                         {"beta", "open", std::nullopt},
                         {"beta", "b", "1"},
                     });
}

TEST_F(SettingsFileTest, LinesAreListedInOrderWithTheirNumbers) {
  const SettingsFile file = SettingsFile::read(write("; note\r\n\r\n[Sec]\r\nK = v\r\nstray\r\n=x\r\n"));
  using Kind = SettingsFile::Line::Kind;
  const struct {
    Kind kind;
    int number;
    const char* name;
    const char* value;
  } expected[] = {
      {Kind::Section, 3, "Sec", ""},
      {Kind::Value, 4, "K", "v"},
      {Kind::Other, 5, "", ""},
      {Kind::Other, 6, "", ""},
  };
  // Comment and blank lines are not listed. A line without '=' and one with an empty name are both
  // kept as Other. Numbers count from 1 over every line of the file.
  ASSERT_EQ(file.lines().size(), qsizetype(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const SettingsFile::Line& line = file.lines()[i];
    EXPECT_EQ(line.kind, expected[i].kind);
    EXPECT_EQ(line.number, expected[i].number);
    EXPECT_EQ(line.name, QLatin1String(expected[i].name));
    EXPECT_EQ(line.value, QLatin1String(expected[i].value));
  }
  EXPECT_EQ(file.find(u"sec", u"k"), &file.lines()[1]);
  // find ignores case and returns a pointer into lines(); it returns null for a name that only an
  // Other line carries.
  EXPECT_EQ(file.find(u"sec", u"stray"), nullptr);
}

// A single function to pass as the eightBit decoder, since QString::fromLatin1 itself has several
// overloads.
QString fromLatin1(QByteArrayView bytes) { return QString::fromLatin1(bytes); }

TEST_F(SettingsFileTest, RulesOfEachFile) {
  const QString path = write("[s]\nlong=" + QByteArray(200, 'x') + "\nnote=v ; why\nquoted=\"a;b\" ; why\n" +
                             "accent=caf\xE9\n#hash=h\n");
  const SettingsFile plain = SettingsFile::read(path);
  EXPECT_EQ(plain.value(u"s", u"long")->size(), 200);
  EXPECT_EQ(plain.value(u"s", u"note"), "v ; why");
  // By default the byte 0xE9, which is not valid UTF-8 here, becomes U+FFFD.
  EXPECT_EQ(plain.value(u"s", u"accent"), QString::fromUtf8("caf\uFFFD"));
  EXPECT_EQ(plain.value(u"s", u"#hash"), "h");

  const SettingsFile cut = SettingsFile::read(path, {.maxValueLength = 127});
  EXPECT_EQ(cut.value(u"s", u"long")->size(), 127);

  const SettingsFile config =
      SettingsFile::read(path, {.inlineComments = true, .hashComments = true, .eightBit = fromLatin1});
  EXPECT_EQ(config.value(u"s", u"#hash"), std::nullopt);
  EXPECT_EQ(config.value(u"s", u"note"), "v");
  EXPECT_EQ(config.value(u"s", u"quoted"), "a;b");
  EXPECT_EQ(config.value(u"s", u"accent"), QString::fromUtf8("café"));
}

TEST_F(SettingsFileTest, OnlyARegularFileIsRead) {
  EXPECT_EQ(SettingsFile::read(dir.filePath("absent.ini")).status(), SettingsFile::Status::Missing);
  EXPECT_EQ(SettingsFile::read(dir.filePath("absent/x.ini")).status(), SettingsFile::Status::Missing);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  EXPECT_EQ(SettingsFile::read(dir.filePath("folder")).status(), SettingsFile::Status::Unreadable);
  // A pipe without a writer would block an ordinary open.
  const QString pipe = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // read has to turn the FIFO down without blocking, or this test would hang.
  const SettingsFile fromPipe = SettingsFile::read(pipe);
  EXPECT_EQ(fromPipe.status(), SettingsFile::Status::Unreadable);
  EXPECT_FALSE(fromPipe.found());
  EXPECT_TRUE(fromPipe.lines().isEmpty());
}

TEST_F(SettingsFileTest, PasswordIsTheFirstLineWithoutItsLineEnd) {
  const struct {
    const char* name;
    QByteArray content;
    QByteArray password;
  } cases[] = {
      {"Unix line", "s3cret\nsecond\n", "s3cret"},
      {"CRLF line", "s3cr et\r\nsecond\r\n", "s3cr et"},
      {"no line end", "pass", "pass"},
      {"blanks are part of it", " pass \n", " pass "},
      {"empty file", "", ""},
      {"empty first line", "\nsecond\n", ""},
      {"longer than a line is read", QByteArray(5000, 'p') + "\n", QByteArray(4095, 'p')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The password is the first line without its line end, with blanks kept and a cut at 4095
    // bytes. An empty file gives an empty password, not none.
    EXPECT_EQ(readPasswordFile(write(c.content, "password")), c.password);
  }
  EXPECT_FALSE(readPasswordFile(dir.filePath("absent")).has_value());
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  // A missing file or a folder gives no password at all.
  EXPECT_FALSE(readPasswordFile(dir.filePath("folder")).has_value());
}

// Only a regular file is a password file: a pipe would hang the start, a
// device give a password of NUL bytes. One that others can read is read, and said.
TEST_F(SettingsFileTest, APasswordFileIsARegularFileOnlyAndOneOpenToOthersIsSaid) {
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A FIFO and a character device are both refused, with the same reason.
  for (const QString& special : {fifo, QStringLiteral("/dev/zero")}) {
    const PasswordFileReading r = readPasswordFileChecked(special);
    EXPECT_FALSE(r.password.has_value()) << special.toStdString();
    EXPECT_EQ(r.why, "not a regular file");
  }
  const QString open = write("s3cret\n", "open%1");
  ASSERT_TRUE(
      QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
  const PasswordFileReading shared = readPasswordFileChecked(open);
  EXPECT_EQ(shared.password, "s3cret");
  // A group-readable file (0640) is still read, but with a warning that names the path and the
  // mode.
  EXPECT_EQ(shared.warning, open + " can be read by others (mode 0640); chmod 600 it");
  ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_TRUE(readPasswordFileChecked(open).warning.isEmpty());
}

}  // namespace
