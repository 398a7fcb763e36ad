/*
 * Checks the resource-file helpers against the embedded resources. They copy a named resource to a
 * file only when none exists, and save a numbered resource with a numeric result. They load a
 * picture through a temporary file that is then removed, and prefetch pictures on a helper thread.
 * They also make temporary file names and cut strings at the first NUL. Each test writes into its
 * own temporary directory, and resources are registered once per suite.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/ResourceFiles.h"

static void registerModuleResources() { Q_INIT_RESOURCE(resources); }

namespace {

class Module1Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerModuleResources(); }
  // Returns empty bytes when the file cannot be opened, so a missing file compares as empty
  // content.
  QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

}  // namespace

// An existing file is left untouched, while an unknown resource or a missing folder creates
// nothing and raises no error.
TEST_F(Module1Test, LoadDataIntoFileWritesOnlyWhenNoFileExists) {
  const QString target = dir.filePath("tmpAttn.$$$");
  writeResourceFile("ATTENTION", target);
  EXPECT_EQ(contents(target), contents(":/custom/ATTENTION"));

  QFile mine(target);
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("unrelated");
  mine.close();
  writeResourceFile("BLEEP", target);
  EXPECT_EQ(contents(target), "unrelated");

  writeResourceFile("NO-SUCH-RESOURCE", dir.filePath("none"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));
  writeResourceFile("BLEEP", dir.filePath("missing-folder/file"));  // silently nothing
}

// Zero means the bytes were written. An unknown number or an unwritable path gives a nonzero
// result.
TEST_F(Module1Test, SaveResourceToFileReportsErrorsAsNumbers) {
  const QString target = dir.filePath("picture.png");
  EXPECT_EQ(saveResourceToFile(101, "Custom", target), 0);
  EXPECT_EQ(contents(target), contents(":/custom/101"));
  EXPECT_NE(saveResourceToFile(999, "Custom", dir.filePath("x")), 0);
  EXPECT_NE(saveResourceToFile(101, "Custom", dir.filePath("missing-folder/x")), 0);
}

TEST_F(Module1Test, LoadResourcePictureLeavesNoTemporaryFileBehind) {
  const QString target = dir.filePath("~rs1.TMP");
  const QPixmap thermometer = loadResourcePicture(101, "Custom", target);
  EXPECT_EQ(thermometer.size(), QSize(96, 273));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(loadResourcePicture(102, "Custom").size(), QSize(209, 328));
  EXPECT_TRUE(loadResourcePicture(999, "Custom", dir.filePath("y")).isNull());
}

// Loaded ahead on a helper thread, a picture is the same one, taken once; the
// next load goes the ordinary way again, and a missing resource stays missing.
TEST_F(Module1Test, APrefetchedPictureIsTakenOnceAndMatchesAnOrdinaryLoad) {
  // The ordinary image is taken before any prefetch so the prefetched copy has a reference to
  // match. The second request for 102 must not start another load.
  const QImage ordinary = loadResourcePicture(102, "Custom").toImage();
  prefetchResourcePictures({102, 999}, "CUSTOM");
  prefetchResourcePictures({102}, "Custom");  // already on its way: not loaded twice
  const QImage ahead = loadResourcePicture(102, "Custom").toImage();
  EXPECT_EQ(ahead, ordinary);
  EXPECT_EQ(loadResourcePicture(102, "Custom").toImage(), ordinary);
  EXPECT_TRUE(loadResourcePicture(999, "Custom").isNull());
  // A load into a named file is the caller's own and never takes a prefetch.
  prefetchResourcePictures({101}, "Custom");
  const QString target = dir.filePath("named.TMP");
  EXPECT_EQ(loadResourcePicture(101, "Custom", target).size(), QSize(96, 273));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(loadResourcePicture(101, "Custom").size(), QSize(96, 273));
}

// makeTempFileName creates the file, so a second call gets a new name. A nonzero unique number
// gives the prefix, its hex digits and .TMP, as 0x1F gives ab1F.TMP, and a missing folder fails.
TEST_F(Module1Test, TemporaryNamesAndNulStripping) {
  QString name;
  ASSERT_TRUE(makeTempFileName(dir.path(), "~rs", 0, name));
  EXPECT_TRUE(QFileInfo(name).fileName().startsWith("~rs"));
  EXPECT_TRUE(QFileInfo::exists(name));  // made, so the name stays unique
  QString second;
  ASSERT_TRUE(makeTempFileName(dir.path(), "~rs", 0, second));
  EXPECT_NE(name, second);
  ASSERT_TRUE(makeTempFileName(dir.path(), "ab", 0x1F, name));
  EXPECT_EQ(QFileInfo(name).fileName(), "ab1F.TMP");
  EXPECT_FALSE(makeTempFileName(dir.filePath("missing-folder"), "x", 0, name));

  // StripAtNull keeps only what precedes the first NUL, so a string starting with NUL becomes
  // empty and one without NUL is unchanged.
  EXPECT_EQ(StripAtNull(QString("abc") + QChar(u'\0') + "def"), "abc");
  EXPECT_EQ(StripAtNull("plain"), "plain");
  EXPECT_EQ(StripAtNull(QString(QChar(u'\0'))), "");
}
