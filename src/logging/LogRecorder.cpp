#include "logging/LogRecorder.h"

#include <QFile>

#include "logging/LineAppend.h"
#include "logging/Windows1252.h"
#include "shared/AppPaths.h"
#include "shared/Formatting.h"

QString fileNameTitle(const QString& title) {
  QString safe = title.trimmed();
  for (QChar& c : safe) {
    // Separators would put the log outside the program directory; the others
    // cannot be part of a file name on every system the program runs on.
    if (c.unicode() < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
        c == u'<' || c == u'>' || c == u'|')
      c = u'_';
  }
  return safe;
}

void LogRecorder::RefreshFile(const QString& programDir, const QDate& today, const QString& title,
                              bool titled) {
  // An unknown directory must not turn into the file-system root.
  if (programDir.isEmpty()) return LogFileName.clear();
  const QString dir = AppPaths::withSlash(programDir);
  const QString date = fmt::dayStamp(today);
  const QString prefix = title.isEmpty() ? QStringLiteral("OstrelaLog_")
                                         : QStringLiteral("OstrelaLog_") + fileNameTitle(title) + u'_';
  LogFileName = (titled ? dir + prefix : dir + QStringLiteral("OstrelaLog_")) + date + QStringLiteral(".txt");
  for (int n = 1; QFile::exists(LogFileName); ++n)
    LogFileName = dir + prefix + date + u'_' + QString::number(n) + QStringLiteral(".txt");
}

void LogRecorder::MasterFile(const QString& programDir, const QString& title) {
  if (programDir.isEmpty()) return LogFileName.clear();
  const QString name =
      title.isEmpty() ? QStringLiteral("Master_OstrelaLog.txt")
                      : QStringLiteral("Master_") + fileNameTitle(title) + QStringLiteral("_OstrelaLog.txt");
  LogFileName = AppPaths::withSlash(programDir) + name;
}

bool LogRecorder::appendReading(bool enabled, const LogInputs& inputs, const QDateTime& now) {
  if (!enabled || LogFileName.isEmpty()) return false;
  // The lock test is part of the append: taken once and held while the line goes in.
  return appendWholeLine(LogFileName, toWindows1252(logLine(inputs, now)));
}

void LogRecorder::chooseFileOnClose(bool loggingEnabled, bool masterScheme, const QString& programDir,
                                    const QDate& today, const QString& title, bool titled) {
  if (!loggingEnabled) return;
  if (masterScheme) {
    MasterFile(programDir, title);
  } else {
    RefreshFile(programDir, today, title, titled);
    CurrentLogDate = fmt::dayStamp(today);
  }
}

bool LogRecorder::followDayChange(bool loggingEnabled, bool newFileScheme, const QString& programDir,
                                  const QDate& today, const QString& title, bool titled) {
  if (!loggingEnabled || !newFileScheme) return false;
  TodayDate = fmt::dayStamp(today);
  if (CurrentLogDate == TodayDate) return false;
  CurrentLogDate = TodayDate;
  RefreshFile(programDir, today, title, titled);
  return true;
}
