/*
 * Checks the settings-file reader against files written into a fresh temporary folder:
 * `ini::ReadIni` returns one key's value or a default, and `ini::LoadSettings` copies captions and
 * values onto controls found by object name. The fixture writes the one file name the reader looks
 * in, and `Panel` builds controls that mimic the settings panel. Together the tests pin down
 * several things. Keys are found the way the Windows profile reader finds them. Nothing is applied
 * without an accepted `FileId`. Malformed or non-regular files change no control. Encodings are
 * detected. Check-box numbers round to a state, and the control order settles which radio button
 * wins.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/Ini.h"
#include "support/ChildProcess.h"

#if defined(Q_OS_UNIX)
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#endif

namespace {

class IniFixture : public ::testing::Test {
 protected:
  // The content replaces whatever an earlier call wrote. The `ASSERT_TRUE` returns only from this
  // helper, so the test carries on after a failed open.
  void write(const QByteArray& content) {
    QFile f(dir.filePath(QStringLiteral("zi_dudezezoziv.INI")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // The default is "dflt" unless given, so a test can tell an empty value from a missing key.
  QString read(const char* key, const char* def = "dflt") {
    return ini::ReadIni(dir.path(), QString::fromLatin1(key), QString::fromLatin1(def));
  }
  // Each test gets its own empty folder, which is removed with the fixture.
  QTemporaryDir dir;
};

// A few controls shaped like the settings panel's.
struct Panel {
  // The check box and both radio buttons share the frame as parent and layout, so the two options
  // exclude each other. The label stays outside the frame.
  Panel() {
    frame.setObjectName("Frame1");
    frame.setTitle("Local");
    check.setObjectName("Check2");
    a.setObjectName("option_1_sec");
    b.setObjectName("option_30_sec");
    label.setObjectName("Label1");
    label.setText("Label");
    auto* layout = new QVBoxLayout(&frame);
    for (QWidget* w : {static_cast<QWidget*>(&check), static_cast<QWidget*>(&a), static_cast<QWidget*>(&b)})
      layout->addWidget(w);
  }
  // This order is the order `LoadSettings` visits the controls in, and
  // `LaterOptionInControlOrderWins` relies on it.
  QList<QWidget*> controls() { return {&label, &frame, &check, &a, &b}; }
  QLabel label;
  QGroupBox frame;
  QCheckBox check{&frame};
  QRadioButton a{&frame};
  QRadioButton b{&frame};
};

}  // namespace

TEST_F(IniFixture, ReadsLikeTheWindowsProfileReader) {
  write(
      "; comment\r\n"
      "[other]\r\nFileId=nope\r\n"
      "[arb]\r\n"
      "FileId = thermometer \r\n"
      "FILEID=second\r\n"
      "Spaced =   a value with blanks   \r\n"
      "Empty=\r\n"
      "no equals sign here\r\n"
      "Quoted=\"in quotes\"\r\n"
      "Long=" +
      QByteArray(200, 'x') +
      "\r\n"
      "[ARB]\r\nLater=ignored\r\n");
  // Here `[other]` is passed over. The key matches whatever its case, the first of `FileId` and
  // `FILEID` wins, and the blanks around "thermometer" are trimmed.
  EXPECT_EQ(read("fileid"), "thermometer");
  EXPECT_EQ(read("SPACED"), "a value with blanks");
  EXPECT_EQ(read("Empty"), "");
  EXPECT_EQ(read("Quoted"), "in quotes");
  // The 200 'x' characters come back cut to 127.
  EXPECT_EQ(read("Long").size(), 127);
  // `[ARB]` differs from the earlier `[arb]` only in case, and keys under a second header of that
  // name are not seen.
  EXPECT_EQ(read("Later"), "dflt");
  EXPECT_EQ(read("missing"), "dflt");
}

TEST_F(IniFixture, MissingFileGivesTheDefault) { EXPECT_EQ(read("FileId", "None"), "None"); }

TEST_F(IniFixture, AppliesCaptionsAndValuesByControlName) {
  // Keys take the form `form3.<object name>.caption` or `.value` and match in any case. `Nothing`
  // names no control, so it is skipped without failing the load.
  write(
      "[ARB]\nFileId=therm1\n"
      "form3.Frame1.caption=Sensor\n"
      "FORM3.CHECK2.VALUE=1\n"
      "form3.option_30_sec.value=-1\n"
      "form3.Label1.caption=Title:\n"
      "form3.Nothing.value=1\n");
  Panel p;
  EXPECT_TRUE(ini::LoadSettings(dir.path(), p.controls()));
  EXPECT_EQ(p.frame.title(), "Sensor");
  EXPECT_EQ(p.label.text(), "Title:");
  EXPECT_EQ(p.check.checkState(), Qt::Checked);
  // A radio value of -1 selects the option.
  EXPECT_TRUE(p.b.isChecked());
  EXPECT_FALSE(p.a.isChecked());
}

TEST_F(IniFixture, NothingIsReadWithoutTheFileId) {
  // None of these ids lets the file be used. The cases below add "Therm", so in these tests only a
  // lowercase "therm" start is accepted.
  for (const QByteArray& id :
       {QByteArray("None"), QByteArray("Therm"), QByteArray("xtherm"), QByteArray("")}) {
    write("[ARB]\nFileId=" + id + "\nform3.Check2.value=1\nform3.Frame1.caption=Changed\n");
    Panel p;
    EXPECT_FALSE(ini::LoadSettings(dir.path(), p.controls())) << id.constData();
    EXPECT_FALSE(p.check.isChecked());
    EXPECT_EQ(p.frame.title(), "Local");
  }
}

TEST_F(IniFixture, MalformedFilesChangeNothingAndCrashNothing) {
  QByteArray binary;
  // `i * 37` cut to a `char` runs through all byte values many times over.
  for (int i = 0; i < 5000; ++i) binary.append(char(i * 37));
  const QByteArray id = "FileId=therm\n";
  const QByteArray tick = "form3.Check2.value=1\n";
  const QByteArray cases[] = {
      "", binary,
      "[ARB\nFileId=therm\nform3.Check2.value=7\n",    // an impossible check box value
      "[ARB]\nFileId=therm\nform3.Check2.value=abc\n"  // no number: 0
      "=novalue\n[ARB]\nform3.Frame1.caption=dup\n",
      QByteArray(3 * 1024 * 1024, '='),
      // Each of these would tick the box if it were read the wrong way.
      "[ARB\n" + id + tick,                       // a header without its bracket
      "[ARBX]\n" + id + tick,                     // another section
      "[ARB]\n" + id + "[Other]\n" + tick,        // a key after the section ended
      "[ARB]\n" + id + "[ARB]\n" + tick,          // a second section of the name
      "[ARB]\n" + id + ";" + tick,                // a comment
      "[ARB]\n" + id + "  ; " + tick,             // an indented comment
      "[ARB]\n" + id + "form3.Check2.value 1\n",  // no equals sign
      "[ARB]\n" + id + "xform3.Check2.value=1\nform3.Check2.value2=1\nform3.Check2.valu=1\n",
      "[ARB]\n" + id + "form3.Check2.value=0 1\n",               // the number ends at the blank
      "[ARB]\n" + id + "form3.Check2.value=0x1\n",               // no hexadecimal
      "[ARB]\n" + id + QByteArray(3 * 1024 * 1024, 'x') + tick,  // inside one long line
      "[ARB]\nFileId=Therm\n" + tick,                            // the file id is case-sensitive
  };
  // Each case gets a fresh panel, so a control changed by one case cannot hide a failure in the
  // next.
  for (const QByteArray& content : cases) {
    write(content);
    Panel p;
    ini::LoadSettings(dir.path(), p.controls());
    EXPECT_FALSE(p.check.isChecked()) << content.left(60).constData();
    EXPECT_EQ(p.frame.title(), "Local");
  }
  // The same lines in their proper form do tick it.
  write("[ARB]\n" + id + tick);
  // The correct form ticks the box, so the cases above fail only because of the defect each one
  // carries.
  Panel p;
  ini::LoadSettings(dir.path(), p.controls());
  EXPECT_TRUE(p.check.isChecked());
}

#if defined(Q_OS_UNIX)
TEST_F(IniFixture, AnythingButARegularFileCountsAsMissing) {
  const QString path = dir.filePath(QStringLiteral("zi_dudezezoziv.INI"));
  const QByteArray native = QFile::encodeName(path);
  const struct {
    const char* name;
    std::function<bool()> make;
  } cases[] = {
      {"pipe", [&] { return ::mkfifo(native.constData(), 0644) == 0; }},
      {"folder", [&] { return QDir().mkdir(path); }},
      {"device", [&] { return QFile::link("/dev/zero", path); }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.make()) << c.name;
    // Read in a child: a reader that blocks on the pipe is killed, not waited for.
    const int result = child::run([this] {
      Panel p;
      const bool used = ini::LoadSettings(dir.path(), p.controls());
      // This returns 0 only when both calls treat the path as missing, 1 if settings were applied,
      // and 2 if a value was read.
      return used ? 1 : read("FileId", "None") == "None" ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << c.name;
    ::remove(native.constData());
  }
}
#endif

TEST_F(IniFixture, ReadsWindowsCodePageAndByteOrderMarkedFiles) {
  // Bytes 0xE9 and 0x80 make this invalid as UTF-8, and in Windows-1252 they give "é" and "€".
  const QByteArray body = "[ARB]\r\nFileId=therm\r\nform3.Frame1.caption=Temp\xE9rature \x80\r\n";
  QByteArray utf16 = "\xFF\xFE";
  // Each Latin-1 character is written low byte first after the FF FE mark. The trailing blank is
  // trimmed, which leaves the caption as "Température".
  for (QChar c : QString::fromLatin1("[ARB]\r\nFileId=therm\r\nform3.Frame1.caption=Temp\xE9rature \r\n")) {
    utf16.append(char(c.unicode() & 0xFF));
    utf16.append(char(c.unicode() >> 8));
  }
  const struct {
    const char* name;
    QByteArray content;
    QString caption;
  } cases[] = {
      {"Windows-1252", body, QString::fromUtf8("Température €")},
      {"UTF-8", QString::fromUtf8("[ARB]\nFileId=therm\nform3.Frame1.caption=Température €\n").toUtf8(),
       QString::fromUtf8("Température €")},
      {"UTF-8 with mark",
       "\xEF\xBB\xBF" + QString::fromUtf8("[ARB]\nFileId=therm\nform3.Frame1.caption=Tempé\n").toUtf8(),
       QString::fromUtf8("Tempé")},
      {"UTF-16 with mark", utf16, QString::fromUtf8("Température")},
  };
  for (const auto& c : cases) {
    write(c.content);
    Panel p;
    EXPECT_TRUE(ini::LoadSettings(dir.path(), p.controls())) << c.name;
    EXPECT_EQ(p.frame.title(), c.caption) << c.name;
  }
}

TEST_F(IniFixture, CheckBoxValueIsRoundedToAWholeSetting) {
  const struct {
    const char* value;
    Qt::CheckState expected;
  } cases[] = {
      {"0", Qt::Unchecked},          {"0.5", Qt::Unchecked},
      {"0.6", Qt::Checked},          {"1.5", Qt::PartiallyChecked},
      {"2.5", Qt::PartiallyChecked}, {"abc", Qt::Unchecked},
      {"-1", Qt::Checked},           {"3", Qt::Checked},
      {"2.6", Qt::Checked},  // impossible: unchanged
  };
  for (const auto& c : cases) {
    // The expected states show that 1 is checked and 2 is partial, and that halves round to even:
    // 0.5 gives 0, while 1.5 and 2.5 give 2.
    write(QByteArray("[ARB]\nFileId=therm\nform3.Check2.value=") + c.value + "\n");
    Panel p;
    // The box starts checked, so values the reader leaves alone also read as `Qt::Checked`.
    p.check.setChecked(true);
    ini::LoadSettings(dir.path(), p.controls());
    EXPECT_EQ(p.check.checkState(), c.expected) << c.value;
  }
}

TEST_F(IniFixture, LaterOptionInControlOrderWins) {
  // Both options get -1 in either file order. They are exclusive, so the one set last wins.
  for (const QByteArray& order :
       {QByteArray("option_1_sec,option_30_sec"), QByteArray("option_30_sec,option_1_sec")}) {
    const QList<QByteArray> names = order.split(',');
    write("[ARB]\nFileId=therm\nform3." + names[0] + ".value=-1\nform3." + names[1] + ".value=-1\n");
    Panel p;
    ini::LoadSettings(dir.path(), p.controls());
    // The panel visits option_1_sec before option_30_sec, whatever the file's order.
    EXPECT_FALSE(p.a.isChecked()) << order.constData();
    EXPECT_TRUE(p.b.isChecked()) << order.constData();
  }
}
