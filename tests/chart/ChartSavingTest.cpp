/*
 * Tests for naming and writing saved chart pictures. The file name joins the trimmed label, or a
 * default name when the label is empty, with the locale's short date and time: separators become
 * dashes or underscores, and colons and dots are dropped. Saving writes a BMP into the given
 * folder, replaces a file of the same name, and returns an empty string on success or a message on
 * failure, leaving no file behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include "chart/ChartSaving.h"

namespace {

struct NameCase {
  const char* label;
  const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.label << '"'; }

class ChartFileName : public ::testing::TestWithParam<NameCase> {};

// The UK locale gives a day-first stamp. It is restored before the check so that later cases run
// under the US locale.
TEST_P(ChartFileName, IsTheLabelAndTheGeneralDateAndTime) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  const QString name = chart::chartFileName(QString::fromUtf8(GetParam().label),
                                            QDateTime(QDate(2026, 12, 4), QTime(12, 10, 48)));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(name, QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Labels, ChartFileName,
                         ::testing::Values(NameCase{"", "OstrelaChart_04-12-2026_121048.bmp"},
                                           NameCase{" Cellar ", "Cellar_04-12-2026_121048.bmp"},
                                           // Blanks are a label: trimmed to nothing.
                                           NameCase{"   ", "_04-12-2026_121048.bmp"}));

// "12/4/26 12:10:48 PM" becomes "12-4-26_121048_PM": slashes become dashes, spaces become
// underscores, and colons are dropped. Dots are dropped in the same way, as the German stamp
// shows.
TEST(ChartFileNameStamp, DropsTheTimeSeparatorsAndDotsOfTheLocale) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // "12/4/26 12:10:48 PM"
  EXPECT_EQ(chart::chartFileName("Lab", QDateTime(QDate(2026, 12, 4), QTime(12, 10, 48))),
            "Lab_12-4-26_121048_PM.bmp");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // "04.12.26 12:10:48"
  const QString german = chart::chartFileName("Lab", QDateTime(QDate(2026, 12, 4), QTime(12, 10, 48)));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(german, "Lab_041226_121048.bmp");
}

class ChartSaveFixture : public ::testing::Test {
 protected:
  // The fixture provides a 40×30 black picture and a Charts folder that already exists.
  ChartSaveFixture() : picture(40, 30, QImage::Format_RGB32) {
    picture.fill(Qt::black);
    QDir().mkpath(charts());
  }
  QString charts() const { return dir.filePath("Charts"); }
  // Hidden files are listed too, so that a leftover dot-file from a failed save would still be
  // seen.
  QStringList filesIn(const QString& path) const { return QDir(path).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  QImage picture;
};

TEST_F(ChartSaveFixture, WritesABmpAndASecondSaveReplacesIt) {
  EXPECT_EQ(chart::saveChartPicture(picture, charts(), "Lab_1.bmp"), "");
  picture.fill(Qt::white);
  EXPECT_EQ(chart::saveChartPicture(picture, charts(), "Lab_1.bmp"), "");
  EXPECT_EQ(filesIn(charts()), QStringList{"Lab_1.bmp"});
  QImage back(QDir(charts()).filePath("Lab_1.bmp"), "BMP");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), QSize(40, 30));
  // The file read back must show the second, white picture.
  EXPECT_EQ(back.pixelColor(5, 5), QColor(Qt::white));
}

TEST_F(ChartSaveFixture, FailuresAreExplainedAndLeaveNoFile) {
  struct {
    const char* what;
    QString folder;
    QString name;
  } cases[] = {
      {"a label that names a subfolder", charts(), "../Lab_1.bmp"},
      {"a backslash", charts(), "a\\b_1.bmp"},
      {"a control character", charts(), QStringLiteral("a\nb_1.bmp")},
      {"the Charts folder gone", dir.filePath("Gone"), "Lab_1.bmp"},
      {"a name too long for the file system", charts(), QString(300, u'x') + ".bmp"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(chart::saveChartPicture(picture, c.folder, c.name), "") << c.what;
  }
  // No failure may leave a file in Charts or beside it, and the missing folder must not be
  // created.
  EXPECT_TRUE(filesIn(charts()).isEmpty());
  EXPECT_TRUE(filesIn(dir.path()).isEmpty());
  EXPECT_FALSE(QDir(dir.filePath("Gone")).exists());
}

}  // namespace
