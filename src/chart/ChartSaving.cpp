#include "chart/ChartSaving.h"

#include <QDir>
#include <QImageWriter>
#include <QSaveFile>

#include "shared/Formatting.h"

namespace chart {

QString chartFileName(const QString& label, const QDateTime& now) {
  QString stamp = fmt::generalDateTime(now);
  stamp.replace(u' ', u'_');
  stamp.remove(u':');
  stamp.remove(u'.');
  stamp.replace(u'/', u'-');
  const QString stem = label.isEmpty() ? QStringLiteral("OstrelaChart") : label.trimmed();
  return stem + u'_' + stamp + QStringLiteral(".bmp");
}

namespace {

// A separator would put the file in another folder; control characters have
// no place in a file name.
bool isPlainFileName(const QString& name) {
  for (QChar c : name)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return !name.isEmpty();
}

}  // namespace

QString saveChartPicture(const QImage& picture, const QString& chartsDir, const QString& fileName) {
  if (!isPlainFileName(fileName))
    return QStringLiteral("The thermometer label holds characters that a file name cannot hold.");
  const QDir dir(chartsDir);
  if (!dir.exists())
    return QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(chartsDir));
  // The picture is written beside the final name and renamed only when whole.
  QSaveFile file(dir.filePath(fileName));
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  QImageWriter writer(&file, "bmp");
  if (!writer.write(picture)) {
    file.cancelWriting();  // the half-written copy goes with the file object
    return writer.errorString();
  }
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace chart
