#pragma once

#include <QString>

// Where the program keeps its files. Tests point these at temporary folders.
struct AppPaths {
  QString programDir;  // log files and the Charts folder
  QString startupDir;  // the settings file
  QString soundDir;    // the alarm sound files written at start-up

  // The folder of the executable for a copy run from its build folder when
  // that folder is writable; else the per-user data folder, so an installed
  // copy never writes beside its executable and nothing is lost to a
  // read-only folder.
  static AppPaths system();

  // `executableDir` when it holds the build's marker and files can be made in
  // it, else `dataDir` (created).
  static QString chooseProgramDir(const QString& executableDir, const QString& dataDir);

  // The file the build writes beside the program in the build folder; an
  // install does not copy it.
  static constexpr const char* buildTreeMarker = "ostrela.build-tree";

  // `dir` with exactly one separator at its end.
  static QString withSlash(const QString& dir);
};
