/*
 * Tests LogRecorder's choice of log file name and its appending of readings. Each test gets a
 * fresh temporary directory, a FakeClock and a recorder. RefreshFile, MasterFile,
 * chooseFileOnClose and followDayChange set LogFileName and the date fields, and appendReading
 * then writes to that name. The tests compare names, raw file bytes, and what happens when the
 * location is empty, unreachable, read-only or locked by another holder. The Unix-only tests use
 * chmod, flock and child processes to set up those conditions.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "logging/LogRecorder.h"
#include "support/ChildProcess.h"
#include "support/FakeClock.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class LogRecorderTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeClock clock;  // 4 March 2004, 12:00:00
  LogRecorder recorder;

  // Joins with exactly one '/', so expected names match LogFileName character for character.
  QString path(const QString& name) const { return dir.path() + u'/' + name; }
  QDate today() const { return clock.now().date(); }

  // A reading of 35 against limits of 10 to 30 with the alert on, so every line it logs carries an
  // Above field. The numbers are set here directly, because this file has no withNumbers.
  static LogInputs reading() {
    LogInputs in;
    in.fromText = "35.0";
    in.toText = "95.0";
    in.alertEnabled = true;
    in.minText = "10";
    in.maxText = "30";
    in.limits = {10.0, 30.0};
    in.thresholdUnitValue = 35.0;
    return in;
  }

  // The first argument true lets the line be written; the test for a disabled log shows that false
  // writes nothing.
  bool log() { return recorder.appendReading(true, reading(), clock.now()); }

  // Returns an empty array when the file cannot be opened, so a missing file compares the same as
  // an empty one.
  QByteArray contents(const QString& file) const {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST_F(LogRecorderTest, NewFileSchemeNumbersFurtherFilesOfTheSameDay) {
  recorder.RefreshFile(dir.path(), today(), "");
  // The date part is day-month-year with two digits each: 4 March 2004 gives 04-03-04.
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_04-03-04.txt"));

  // Nothing written yet: choosing again keeps the plain name.
  recorder.RefreshFile(dir.path(), today(), "Lab");
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_04-03-04.txt"));

  // Once the plain file holds a line, the next choice for the same day takes the title and the
  // number 1.
  ASSERT_TRUE(log());
  recorder.RefreshFile(dir.path(), today(), "Lab");
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_Lab_04-03-04_1.txt"));
  ASSERT_TRUE(log());
  // The blanks around the title are trimmed, and since _1 now holds a line the number goes up to
  // 2.
  recorder.RefreshFile(dir.path(), today(), " Lab ");
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_Lab_04-03-04_2.txt"));

  // Without a title the numbering has its own names.
  recorder.RefreshFile(dir.path(), today(), "");
  // The stem without a title counts on its own, so it starts at _1 even though the titled files
  // reached _2.
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_04-03-04_1.txt"));
}

// Several sensors of one service log on the same day: each file carries its
// title from the first, so two sensors never pick the same plain name.
TEST_F(LogRecorderTest, TitledFilesOfTheDayCarryTheTitleFromTheFirst) {
  // A second recorder with its own state shares the directory, as a second sensor would.
  LogRecorder other;
  // With the last argument true even the first file of the day carries its title, so "cpu" and
  // "disk" get different names straight away.
  recorder.RefreshFile(dir.path(), today(), "cpu", true);
  other.RefreshFile(dir.path(), today(), "disk", true);
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_cpu_04-03-04.txt"));
  EXPECT_EQ(other.LogFileName, path("OstrelaLog_disk_04-03-04.txt"));
  ASSERT_TRUE(log());
  recorder.RefreshFile(dir.path(), today(), "cpu", true);
  // After a line is written, the next "cpu" file for the day is numbered, as in the scheme without
  // the flag.
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_cpu_04-03-04_1.txt"));
}

TEST_F(LogRecorderTest, ProgramDirectoryGetsExactlyOneSlash) {
  // A directory given with a trailing slash must not give a doubled slash in the name.
  recorder.RefreshFile(dir.path() + u'/', today(), "");
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_04-03-04.txt"));
  recorder.MasterFile(dir.path() + u'/', "");
  EXPECT_EQ(recorder.LogFileName, path("Master_OstrelaLog.txt"));
}

TEST_F(LogRecorderTest, MasterFileNames) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"", "Master_OstrelaLog.txt"},
      {" Lab ", "Master_Lab_OstrelaLog.txt"},
      {"Lab", "Master_Lab_OstrelaLog.txt"},
      {"  ", "Master__OstrelaLog.txt"},  // blanks are a title, trimmed to nothing
  };
  for (const auto& c : cases) {
    recorder.MasterFile(dir.path(), c.title);
    EXPECT_EQ(recorder.LogFileName, path(c.name)) << c.title;
  }
}

TEST_F(LogRecorderTest, TitleCannotLeaveTheProgramDirectory) {
  // Titles with slashes, backslashes and dots. The log must succeed each time, so the following
  // RefreshFile also has to find a numbered name inside the directory.
  for (const char* title : {"../up", "a/b", "..\\x", "/etc/passwd"}) {
    recorder.MasterFile(dir.path(), title);
    EXPECT_EQ(QFileInfo(recorder.LogFileName).absolutePath(), QDir(dir.path()).absolutePath()) << title;
    ASSERT_TRUE(log()) << title;
    recorder.RefreshFile(dir.path(), today(), title);
    EXPECT_EQ(QFileInfo(recorder.LogFileName).absolutePath(), QDir(dir.path()).absolutePath()) << title;
  }
  recorder.MasterFile(dir.path(), "../up");
  // The slash in the title becomes '_', so the dots stay only as part of the file name.
  EXPECT_EQ(recorder.LogFileName, path("Master_.._up_OstrelaLog.txt"));
}

TEST_F(LogRecorderTest, WritesTheLineInWindows1252WithTabsAndCrLf) {
  recorder.MasterFile(dir.path(), "");
  // The first line is stamped 21:05:09, and advanceMs(1000) stamps the second 21:05:10.
  clock.set(QDateTime(QDate(2004, 3, 4), QTime(21, 5, 9)));
  ASSERT_TRUE(log());
  LogInputs quiet = reading();
  quiet.fromText = "20.0";
  quiet.toText = "68.0";
  quiet.thresholdUnitValue = 20.0;
  // The quiet reading, 20, lies within 10 to 30, so its threshold field is empty. alertActive
  // keeps its default, so neither line shows Alarm, and only the dismissal flag fills the last
  // field.
  quiet.alertDismissed = true;
  clock.advanceMs(1000);
  ASSERT_TRUE(recorder.appendReading(true, quiet, clock.now()));

  EXPECT_EQ(contents(recorder.LogFileName), QByteArray("3/4/04\t21:05:09\t35.0\xB0"
                                                       "C\t95.0\xB0"
                                                       "F\tAbove_30\xB0"
                                                       "C\t\t\r\n"
                                                       "3/4/04\t21:05:10\t20.0\xB0"
                                                       "C\t68.0\xB0"
                                                       "F\t\t\tTurned_off_Alarm\r\n"));
}

TEST_F(LogRecorderTest, NothingWrittenWhenDisabledOrUnnamed) {
  // appendReading fails while no name is chosen, and no file appears in the directory.
  EXPECT_FALSE(log());  // no file chosen yet
  EXPECT_TRUE(QDir(dir.path()).isEmpty());

  recorder.MasterFile(dir.path(), "");
  // With the log disabled the chosen file is not even created.
  EXPECT_FALSE(recorder.appendReading(false, reading(), clock.now()));
  EXPECT_FALSE(QFile::exists(recorder.LogFileName));
}

TEST_F(LogRecorderTest, EmptyProgramDirectoryChoosesNoFile) {
  recorder.MasterFile(dir.path(), "");
  // An empty program directory clears a name chosen earlier instead of keeping it.
  recorder.MasterFile("", "");
  EXPECT_TRUE(recorder.LogFileName.isEmpty());
  recorder.MasterFile(dir.path(), "");
  recorder.RefreshFile("", today(), "");
  EXPECT_TRUE(recorder.LogFileName.isEmpty());
  // An empty name counts as locked, so callers treat it as unusable.
  EXPECT_TRUE(LogRecorder::FileLocked(""));
  EXPECT_FALSE(log());
}

TEST_F(LogRecorderTest, LockTestCreatesAMissingFileEmpty) {
  const QString file = path("fresh.txt");
  // Checking the lock has a side effect: a missing file is created, empty.
  EXPECT_FALSE(LogRecorder::FileLocked(file));
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(LogRecorderTest, UnreachableLocationsWriteNothingAndDoNotCrash) {
  QFile blocker(path("plainfile"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // One missing directory and one plain file standing where a directory is expected. Both must
  // report locked and refuse the line, without creating the directory or writing into the file.
  for (const QString& programDir : {path("missing/dir"), path("plainfile")}) {
    recorder.MasterFile(programDir, "");
    EXPECT_TRUE(LogRecorder::FileLocked(recorder.LogFileName)) << programDir.toStdString();
    EXPECT_FALSE(log()) << programDir.toStdString();
    recorder.RefreshFile(programDir, today(), "Lab");
    EXPECT_FALSE(log()) << programDir.toStdString();
  }
  EXPECT_FALSE(QFile::exists(path("missing")));
  EXPECT_EQ(QFileInfo(path("plainfile")).size(), 0);

  // A directory under the log's name is not a log file either.
  ASSERT_TRUE(QDir(dir.path()).mkdir("Master_OstrelaLog.txt"));
  recorder.MasterFile(dir.path(), "");
  EXPECT_FALSE(log());
}

#if defined(Q_OS_UNIX)
TEST_F(LogRecorderTest, ReadOnlyDirectoryWritesNothingAndLoggingResumes) {
  // The writer runs as an ordinary user even when the tests run as the
  // superuser, whom permissions do not bind.
  enum Outcome { NoLine = 0, Line = 1, Unreachable = 2 };
  const QString sub = path("ro");
  ASSERT_TRUE(QDir().mkdir(sub));
  // The parent is opened to others so that the child, running as an ordinary user, can reach the
  // subdirectory; the subdirectory itself is read-only.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0555), 0);
  recorder.MasterFile(sub, "");
  const auto writer = [this, &sub] {
    // If the child cannot even see the subdirectory, the outcome cannot be judged and the test is
    // skipped.
    if (!QFileInfo(sub).isDir()) return int(Unreachable);
    return int(log() ? Line : NoLine);
  };

  // The second argument true runs the writer as an ordinary user, as the comment above explains.
  const int readOnly = child::run(writer, true);
  if (readOnly == Unreachable) GTEST_SKIP() << "the temporary folder is closed to other users";
  EXPECT_EQ(readOnly, NoLine);
  EXPECT_FALSE(QFile::exists(recorder.LogFileName));

  // Opening the subdirectory to everyone lets the same writer create the file on the second run.
  ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0777), 0);
  EXPECT_EQ(child::run(writer, true), Line);
  EXPECT_TRUE(QFile::exists(recorder.LogFileName));
}

TEST_F(LogRecorderTest, FileLockedByAnotherHolderLosesTheLineUntilReleased) {
  recorder.MasterFile(dir.path(), "");
  ASSERT_TRUE(log());
  const QByteArray before = contents(recorder.LogFileName);

  for (int mode : {LOCK_EX, LOCK_SH}) {
    // A separate open of the file gives a lock held apart from the recorder's own opens, as
    // another program's would be.
    const int other = ::open(QFile::encodeName(recorder.LogFileName).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the test fail at once, instead of waiting, if the lock cannot be taken.
    ASSERT_EQ(::flock(other, mode | LOCK_NB), 0);

    EXPECT_TRUE(LogRecorder::FileLocked(recorder.LogFileName)) << mode;
    EXPECT_FALSE(log()) << mode;
    EXPECT_EQ(contents(recorder.LogFileName), before) << mode;

    ::close(other);  // releases the lock
  }
  EXPECT_FALSE(LogRecorder::FileLocked(recorder.LogFileName));
  EXPECT_TRUE(log());
  EXPECT_EQ(contents(recorder.LogFileName), before + before);  // same reading, same time
}
#endif

TEST_F(LogRecorderTest, ClosingThePanelChoosesTheFileOfTheScheme) {
  // With the first flag false no file is chosen, and both name and date stay empty.
  recorder.chooseFileOnClose(false, false, dir.path(), today(), "");
  EXPECT_TRUE(recorder.LogFileName.isEmpty());
  EXPECT_TRUE(recorder.CurrentLogDate.isEmpty());

  // With both flags true the master name with its title is chosen, and no date is kept.
  recorder.chooseFileOnClose(true, true, dir.path(), today(), "Lab");
  EXPECT_EQ(recorder.LogFileName, path("Master_Lab_OstrelaLog.txt"));
  EXPECT_TRUE(recorder.CurrentLogDate.isEmpty());

  // With the second flag false the day's file is chosen, and CurrentLogDate records its date.
  recorder.chooseFileOnClose(true, false, dir.path(), today(), "");
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_04-03-04.txt"));
  EXPECT_EQ(recorder.CurrentLogDate, "04-03-04");
}

TEST_F(LogRecorderTest, DayChangeStartsTheNewDaysFile) {
  recorder.chooseFileOnClose(true, false, dir.path(), today(), "Lab");
  ASSERT_TRUE(log());
  const QString first = recorder.LogFileName;

  // Same day, or logging off, or the master scheme: the file stays.
  EXPECT_FALSE(recorder.followDayChange(true, true, dir.path(), today(), "Lab"));
  EXPECT_EQ(recorder.TodayDate, "04-03-04");
  clock.set(QDateTime(QDate(2004, 3, 5), QTime(0, 0, 1)));
  EXPECT_FALSE(recorder.followDayChange(false, true, dir.path(), today(), "Lab"));
  EXPECT_FALSE(recorder.followDayChange(true, false, dir.path(), today(), "Lab"));
  EXPECT_EQ(recorder.LogFileName, first);
  EXPECT_EQ(recorder.TodayDate, "04-03-04");

  // Only this combination of flags on a new day gives true. It moves TodayDate and CurrentLogDate
  // to 05-03-04 and chooses that day's file.
  EXPECT_TRUE(recorder.followDayChange(true, true, dir.path(), today(), "Lab"));
  EXPECT_EQ(recorder.TodayDate, "05-03-04");
  EXPECT_EQ(recorder.CurrentLogDate, "05-03-04");
  // The new day's first file gets the plain name, without "Lab", as the first file of a day does
  // when nothing has been written to it.
  EXPECT_EQ(recorder.LogFileName, path("OstrelaLog_05-03-04.txt"));
  ASSERT_TRUE(log());
  // The earlier file keeps the 4 March line and the new file starts with the 5 March one, one
  // second after midnight.
  EXPECT_TRUE(contents(first).startsWith("3/4/04\t"));
  EXPECT_TRUE(contents(recorder.LogFileName).startsWith("3/5/04\t00:00:01\t"));
}

}  // namespace
