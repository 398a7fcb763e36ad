#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "logging/LogFields.h"

// Chooses the log file and appends one line per monitoring cycle. The caller
// passes the program directory, the title and the time, so nothing here reads
// a panel or the system clock.
class LogRecorder {
 public:
  QString LogFileName;     // full path of the file in use; empty until chosen
  QString CurrentLogDate;  // "dd-mm-yy" of the per-day file in use
  QString TodayDate;       // "dd-mm-yy" of today, as last seen by the day change

  // A fresh per-day name: today's plain name, or the first numbered name
  // (with the title when its text is not empty) that does not exist yet.
  // With `titled`, the first choice carries the title too.
  void RefreshFile(const QString& programDir, const QDate& today, const QString& title, bool titled = false);

  // The one master file, with the trimmed title when its text is not empty.
  // Both choices leave no file (nothing is logged) for an empty directory.
  void MasterFile(const QString& programDir, const QString& title);

  // True when the file cannot be opened for exclusive read/write: another
  // program holds a lock on it, or it cannot be opened or created at all.
  // Creates a missing file, empty.
  static bool FileLocked(const QString& path);

  // Appends one line when logging is enabled and the file is free (another
  // writer's lock is waited for briefly); every failure is silent and the
  // next call simply tries again. True only when the whole line was written;
  // a line that did not fit is taken back off, so the file holds whole lines.
  bool appendReading(bool enabled, const LogInputs& inputs, const QDateTime& now);

  // Closing the settings panel with logging on: the master file, or a fresh
  // per-day file whose date becomes the current one.
  void chooseFileOnClose(bool loggingEnabled, bool masterScheme, const QString& programDir,
                         const QDate& today, const QString& title, bool titled = false);

  // The cycle's day change: with per-day files, a new date starts a new file.
  // True when a new file was chosen.
  bool followDayChange(bool loggingEnabled, bool newFileScheme, const QString& programDir, const QDate& today,
                       const QString& title, bool titled = false);
};

// The title as it may appear in a file name: trimmed, with characters that
// would leave the program directory or that file names cannot hold made '_'.
QString fileNameTitle(const QString& title);
