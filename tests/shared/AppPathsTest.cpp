/*
 * Checks how AppPaths::chooseProgramDir picks between a program's folder and a data folder. The
 * program folder is chosen when it holds a regular buildTreeMarker file and can be written to.
 * With no marker, a marker that is a folder, or a read-only folder, the data folder is returned
 * and created. Deciding must leave no probe file behind in the program's folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shared/AppPaths.h"
#include "support/ChildProcess.h"

namespace {
// Creates an empty file; a failed ASSERT here returns only from this helper, not from the test.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}
}  // namespace

TEST(AppPaths, ABuildFolderCopyWritesBesideItselfAnInstalledCopyNever) {
  QTemporaryDir tmp;
  const QString data = tmp.filePath("data/Ostrela");
  const QString build = tmp.filePath("build");
  const QString installed = tmp.filePath("prefix/bin");  // writable, as ~/.local/bin is
  QDir().mkpath(build);
  QDir().mkpath(installed);
  touch(QDir(build).filePath(AppPaths::buildTreeMarker));
  touch(QDir(installed).filePath("ostrela"));

  EXPECT_EQ(AppPaths::chooseProgramDir(build, data), build);
  // The installed folder is writable too, so only the missing marker sends this call to the data
  // folder.
  EXPECT_EQ(AppPaths::chooseProgramDir(installed, data), data);
  EXPECT_TRUE(QDir(data).exists());
  // Only the program file is left: choosing made no hidden probe file in the installed folder.
  EXPECT_EQ(QDir(installed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"ostrela"});
}

TEST(AppPaths, NoMarkerFileMeansTheDataFolder) {
  QTemporaryDir tmp;
  const QString data = tmp.filePath("data/Ostrela");
  // A program below a regular file: no folder at all.
  touch(tmp.filePath("blocker"));
  EXPECT_EQ(AppPaths::chooseProgramDir(tmp.filePath("blocker/bin"), data), data);
  EXPECT_TRUE(QDir(data).exists());

  // A marker that is a folder is no marker.
  const QString odd = tmp.filePath("odd");
  QDir().mkpath(QDir(odd).filePath(AppPaths::buildTreeMarker));
  EXPECT_EQ(AppPaths::chooseProgramDir(odd, data), data);
  // A folder that was turned down keeps no write-test file.
  EXPECT_TRUE(QDir(odd).entryList({".ostrela-write-test*"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST(AppPaths, AReadOnlyBuildFolderFallsBackToTheDataFolder) {
  QTemporaryDir tmp;
  const auto readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
  // Others get read and search rights, so a child that drops to another user can still reach the
  // build folder.
  QFile::setPermissions(tmp.path(), readable | QFile::WriteOwner);
  const QString data = tmp.filePath("data/Ostrela");
  const QString build = tmp.filePath("build");
  QDir().mkpath(build);
  touch(QDir(build).filePath(AppPaths::buildTreeMarker));
  QFile::setPermissions(build, readable);
  // Root writes anywhere: the choice is made by a child that permissions bind.
  const int result = child::run([&] { return AppPaths::chooseProgramDir(build, data) == data ? 0 : 1; },
                                /*unprivileged=*/true);
  // Write permission is given back so QTemporaryDir can remove the tree.
  QFile::setPermissions(build, readable | QFile::WriteOwner);
  // A child that could not drop privileges proves nothing, so that outcome fails the test instead
  // of counting as 0 or 1.
  ASSERT_NE(result, child::CouldNotDropPrivileges);
  EXPECT_EQ(result, 0);
}
