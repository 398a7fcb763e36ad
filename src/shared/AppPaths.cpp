/*
 * Finds the program's folders: a copy run from its build tree keeps its files beside the
 * executable, any other copy in the per-user data folder. Sound files go to the cache folder,
 * which is created up front.
 */
#include "shared/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
bool writableDir(const QString& dir) {
  // The probe is removed when it goes out of scope, so the test leaves nothing behind in the
  // folder.
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".ostrela-write-test-XXXXXX")));
  return probe.open();
}
}  // namespace

AppPaths AppPaths::system() {
  AppPaths paths;
  paths.programDir = chooseProgramDir(QCoreApplication::applicationDirPath(),
                                      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  paths.startupDir = QDir::currentPath();
  paths.soundDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir().mkpath(paths.soundDir);
  return paths;
}

QString AppPaths::chooseProgramDir(const QString& executableDir, const QString& dataDir) {
  const bool buildTree =
      QFileInfo(QDir(executableDir).filePath(QString::fromLatin1(buildTreeMarker))).isFile();
  if (buildTree && writableDir(executableDir)) return executableDir;
  QDir().mkpath(dataDir);
  return dataDir;
}

QString AppPaths::withSlash(const QString& dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }
