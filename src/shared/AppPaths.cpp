#include "shared/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
bool writableDir(const QString& dir) {
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".ostrela-write-test-XXXXXX")));
  return probe.open();
}
}  // namespace

AppPaths AppPaths::system() {
  AppPaths paths;
  paths.programDir = QCoreApplication::applicationDirPath();
  if (!writableDir(paths.programDir)) {
    paths.programDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(paths.programDir);
  }
  paths.startupDir = QDir::currentPath();
  paths.soundDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir().mkpath(paths.soundDir);
  return paths;
}

QString AppPaths::withSlash(const QString& dir) {
  return dir.endsWith(u'/') ? dir : dir + u'/';
}
