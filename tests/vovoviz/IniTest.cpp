/*
 * Tests the ini reader and the settings loader on files written into a temporary folder. ReadIni
 * looks up one key in the ARB section. LoadSettings applies form3.<name>.caption and .value
 * entries to a list of controls, matched by object name, and only does so when the file's FileId
 * is accepted. Panel provides a labelled group box holding a check box and two radio buttons,
 * named like the settings panel's controls.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "vovoviz/Ini.h"

namespace {

class IniFixture : public ::testing::Test {
 protected:
  void write(const QByteArray& content) {
    QFile f(dir.filePath(QStringLiteral("zi_dudezezoziv.INI")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // A missing key comes back as dflt unless a test passes another default.
  QString read(const char* key, const char* def = "dflt") {
    return ini::ReadIni(dir.path(), QString::fromLatin1(key), QString::fromLatin1(def));
  }
  QTemporaryDir dir;
};

// A few controls shaped like the settings panel's.
struct Panel {
  // The radio buttons share the frame as their parent, so they are auto-exclusive: checking one
  // unchecks the other.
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
  // The order LoadSettings visits the controls in; option_1_sec comes before option_30_sec.
  QList<QWidget*> controls() { return {&label, &frame, &check, &a, &b}; }
  QLabel label;
  QGroupBox frame;
  QCheckBox check{&frame};
  QRadioButton a{&frame};
  QRadioButton b{&frame};
};

}  // namespace

// Section and key names match in any case, and only the first ARB section counts, which is why
// Later is ignored. The first of two FileId keys wins, values lose surrounding blanks and quotes,
// lines without = and comment lines are skipped, and a 200-character value is cut to 127.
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
  EXPECT_EQ(read("fileid"), "thermometer");
  EXPECT_EQ(read("SPACED"), "a value with blanks");
  EXPECT_EQ(read("Empty"), "");
  EXPECT_EQ(read("Quoted"), "in quotes");
  EXPECT_EQ(read("Long").size(), 127);
  EXPECT_EQ(read("Later"), "dflt");
  EXPECT_EQ(read("missing"), "dflt");
}

TEST_F(IniFixture, MissingFileGivesTheDefault) { EXPECT_EQ(read("FileId", "None"), "None"); }

// Keys match case-insensitively, a radio value of -1 checks the button, and an entry that names no
// control is skipped without failing the load.
TEST_F(IniFixture, AppliesCaptionsAndValuesByControlName) {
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
  EXPECT_TRUE(p.b.isChecked());
  EXPECT_FALSE(p.a.isChecked());
}

// A capitalised id, an id with a prefix, None and an empty id are each refused, and nothing is
// applied; other tests show therm, thermo and therm1 being accepted.
TEST_F(IniFixture, NothingIsReadWithoutTheFileId) {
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
  for (int i = 0; i < 5000; ++i) binary.append(char(i * 37));
  // The cases are an empty file, binary bytes, an unclosed section header, a non-numeric value
  // followed by a duplicate ARB section, and 3 MiB of = signs. The two literals in the fourth case
  // join into one file. Each must leave the check box clear and the frame title unchanged.
  const QByteArray cases[] = {
      "",
      binary,
      "[ARB\nFileId=therm\nform3.Check2.value=7\n",    // an impossible check box value
      "[ARB]\nFileId=therm\nform3.Check2.value=abc\n"  // no number: 0
      "=novalue\n[ARB]\nform3.Frame1.caption=dup\n",
      QByteArray(3 * 1024 * 1024, '='),
  };
  for (const QByteArray& content : cases) {
    write(content);
    Panel p;
    ini::LoadSettings(dir.path(), p.controls());
    EXPECT_FALSE(p.check.isChecked());
    EXPECT_EQ(p.frame.title(), "Local");
  }
}

TEST_F(IniFixture, ReadsWindowsCodePageAndByteOrderMarkedFiles) {
  // Without a byte order mark, the bytes are read as Windows-1252. The UTF-16 case is built
  // little-endian, low byte first, after an FF FE mark.
  const QByteArray body = "[ARB]\r\nFileId=therm\r\nform3.Frame1.caption=Temp\xE9rature \x80\r\n";
  QByteArray utf16 = "\xFF\xFE";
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

// Values are rounded half to even, so 0.5 gives 0, both 1.5 and 2.5 give 2 (partly checked), and
// 0.6 gives 1; -1 also ticks the box. The box starts ticked, so a value with no check state, such
// as 2.6 rounding to 3, shows up as Checked.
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
    write(QByteArray("[ARB]\nFileId=therm\nform3.Check2.value=") + c.value + "\n");
    Panel p;
    p.check.setChecked(true);
    ini::LoadSettings(dir.path(), p.controls());
    EXPECT_EQ(p.check.checkState(), c.expected) << c.value;
  }
}

// Both options are set to -1 in each file order; the one visited last in control order stays
// checked.
TEST_F(IniFixture, LaterOptionInControlOrderWins) {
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
