#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shared/AppPaths.h"

namespace {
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
  EXPECT_EQ(AppPaths::chooseProgramDir(installed, data), data);
  EXPECT_TRUE(QDir(data).exists());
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
  EXPECT_TRUE(QDir(odd).entryList({".ostrela-write-test*"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST(AppPaths, AReadOnlyBuildFolderFallsBackToTheDataFolder) {
  QTemporaryDir tmp;
  const QString data = tmp.filePath("data/Ostrela");
  const QString build = tmp.filePath("build");
  QDir().mkpath(build);
  touch(QDir(build).filePath(AppPaths::buildTreeMarker));
  QFile::setPermissions(build, QFile::ReadOwner | QFile::ExeOwner);
  QFile probe(QDir(build).filePath("probe"));
  const bool stillWritable = probe.open(QIODevice::WriteOnly);  // root writes anywhere
  probe.remove();
  if (!stillWritable) {
    EXPECT_EQ(AppPaths::chooseProgramDir(build, data), data);
  }
  QFile::setPermissions(build, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (stillWritable) GTEST_SKIP() << "permissions do not bind this user";
}
