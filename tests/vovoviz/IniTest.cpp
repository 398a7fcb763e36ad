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
  QString read(const char* key, const char* def = "dflt") {
    return ini::ReadIni(dir.path(), QString::fromLatin1(key), QString::fromLatin1(def));
  }
  QTemporaryDir dir;
};

// A few controls shaped like the settings panel's.
struct Panel {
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
  EXPECT_EQ(read("fileid"), "thermometer");
  EXPECT_EQ(read("SPACED"), "a value with blanks");
  EXPECT_EQ(read("Empty"), "");
  EXPECT_EQ(read("Quoted"), "in quotes");
  EXPECT_EQ(read("Long").size(), 127);
  EXPECT_EQ(read("Later"), "dflt");
  EXPECT_EQ(read("missing"), "dflt");
}

TEST_F(IniFixture, MissingFileGivesTheDefault) { EXPECT_EQ(read("FileId", "None"), "None"); }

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
  EXPECT_TRUE(p.check.isChecked());
  EXPECT_TRUE(p.b.isChecked());
  EXPECT_FALSE(p.a.isChecked());
}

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
