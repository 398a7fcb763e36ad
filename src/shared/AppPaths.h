#pragma once

#include <QString>

// Where the program keeps its files. Tests point these at temporary folders.
struct AppPaths {
  QString programDir;  // log files and the Charts folder
  QString startupDir;  // the settings file
  QString soundDir;    // the alarm sound files written at start-up

  // The folder of the executable when it is writable, else the per-user data
  // folder, so that no log or chart is lost to a read-only install.
  static AppPaths system();

  // `executableDir` when files can be made in it, else `dataDir` (created).
  static QString chooseProgramDir(const QString& executableDir, const QString& dataDir);

  // `dir` with exactly one separator at its end.
  static QString withSlash(const QString& dir);
};
