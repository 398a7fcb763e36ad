#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shared/AppPaths.h"

TEST(AppPaths, AProgramDirectoryThatCannotBeWrittenFallsBackToTheDataFolder) {
  QTemporaryDir tmp;
  const QString data = tmp.filePath("data/Ostrela");
  EXPECT_EQ(AppPaths::chooseProgramDir(tmp.path(), data), tmp.path());

  // Not even root can make files below a regular file.
  QFile blocker(tmp.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(AppPaths::chooseProgramDir(tmp.filePath("blocker/bin"), data), data);
  EXPECT_TRUE(QDir(data).exists());
  EXPECT_TRUE(QDir(tmp.path()).entryList({".ostrela-write-test*"}, QDir::Hidden | QDir::Files).isEmpty());
}
