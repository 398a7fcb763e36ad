/*
 * Checks Module1's helpers that copy embedded resources to disk against Qt's resource system and a
 * per-test temporary directory. Expected bytes are read straight from ":/custom/…" paths, and
 * failures are probed with unknown resource names or numbers and with folders that do not exist.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/Module1.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-level function.
static void registerModuleResources() { Q_INIT_RESOURCE(resources); }

namespace {

class Module1Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerModuleResources(); }
  // Returns an empty array when the file cannot be opened, so a missing file matches only empty
  // content.
  QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // QTemporaryDir removes itself and its contents when the fixture is destroyed.
  QTemporaryDir dir;
};

}  // namespace

// An existing file is left untouched, an unknown resource creates no file, and a missing folder is
// not reported.
TEST_F(Module1Test, LoadDataIntoFileWritesOnlyWhenNoFileExists) {
  const QString target = dir.filePath("tmpAttn.$$$");
  LoadDataIntoFile("ATTENTION", target);
  EXPECT_EQ(contents(target), contents(":/custom/ATTENTION"));

  QFile mine(target);
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("unrelated");
  mine.close();
  LoadDataIntoFile("BLEEP", target);
  EXPECT_EQ(contents(target), "unrelated");

  LoadDataIntoFile("NO-SUCH-RESOURCE", dir.filePath("none"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));
  LoadDataIntoFile("BLEEP", dir.filePath("missing-folder/file"));  // silently nothing
}

// The function returns 0 on success and a nonzero number for an unknown resource or an unwritable
// path.
TEST_F(Module1Test, SaveResourceToFileReportsErrorsAsNumbers) {
  const QString target = dir.filePath("picture.png");
  EXPECT_EQ(SaveResourceToFile(101, "Custom", target), 0);
  EXPECT_EQ(contents(target), contents(":/custom/101"));
  EXPECT_NE(SaveResourceToFile(999, "Custom", dir.filePath("x")), 0);
  EXPECT_NE(SaveResourceToFile(101, "Custom", dir.filePath("missing-folder/x")), 0);
}

// The picture is loaded through a temporary file that is gone afterwards. The two-argument call
// picks its own temporary name.
TEST_F(Module1Test, LoadResourcePictureLeavesNoTemporaryFileBehind) {
  const QString target = dir.filePath("~rs1.TMP");
  const QPixmap thermometer = LoadResourcePicture(101, "Custom", target);
  EXPECT_EQ(thermometer.size(), QSize(96, 273));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(LoadResourcePicture(102, "Custom").size(), QSize(209, 328));
  EXPECT_TRUE(LoadResourcePicture(999, "Custom", dir.filePath("y")).isNull());
}

// The file is created, so a second call gets another name. A nonzero number fixes the name as the
// prefix plus the number in hex plus ".TMP", here "ab1F.TMP". StripAtNull keeps what comes before
// the first NUL.
TEST_F(Module1Test, TemporaryNamesAndNulStripping) {
  QString name;
  ASSERT_TRUE(MakeTempFileName(dir.path(), "~rs", 0, name));
  EXPECT_TRUE(QFileInfo(name).fileName().startsWith("~rs"));
  EXPECT_TRUE(QFileInfo::exists(name));  // made, so the name stays unique
  QString second;
  ASSERT_TRUE(MakeTempFileName(dir.path(), "~rs", 0, second));
  EXPECT_NE(name, second);
  ASSERT_TRUE(MakeTempFileName(dir.path(), "ab", 0x1F, name));
  EXPECT_EQ(QFileInfo(name).fileName(), "ab1F.TMP");
  EXPECT_FALSE(MakeTempFileName(dir.filePath("missing-folder"), "x", 0, name));

  EXPECT_EQ(StripAtNull(QString("abc") + QChar(u'\0') + "def"), "abc");
  EXPECT_EQ(StripAtNull("plain"), "plain");
  EXPECT_EQ(StripAtNull(QString(QChar(u'\0'))), "");
}
