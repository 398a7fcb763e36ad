#include "shared/ResourceImages.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

QImage resourceImage(const QString& path) {
  // With detection on, Qt asks every image plugin whether it reads the named
  // format; with it off, only a plugin of that very name would be asked.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

namespace {
QString atScale(const QString& path, int scale) {
  return scale == 1 ? path : path + QStringLiteral("@%1x").arg(scale);
}
}  // namespace

QString resourcePathForRatio(const QString& path, qreal ratio) {
  if (ratio <= 1.0) return path;
  // Drawn down from a larger picture stays sharp; drawn up from a smaller
  // one blurs.
  for (int scale = 2; scale <= 3; ++scale)
    if (ratio <= scale && QFile::exists(atScale(path, scale))) return atScale(path, scale);
  for (int scale = 3; scale >= 2; --scale)
    if (QFile::exists(atScale(path, scale))) return atScale(path, scale);
  return path;
}

qreal screenPixelRatio() { return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0; }

QPixmap resourcePixmap(const QString& path) { return resourcePixmap(path, screenPixelRatio()); }

QPixmap resourcePixmap(const QString& path, qreal ratio) {
  const QString chosen = resourcePathForRatio(path, ratio);
  QImage image = resourceImage(chosen);
  if (chosen != path && !image.isNull())
    image.setDevicePixelRatio(chosen.endsWith(QLatin1String("@3x")) ? 3 : 2);
  return QPixmap::fromImage(std::move(image));
}

QIcon resourceIcon(const QString& path) {
  QIcon icon(resourcePixmap(path, 1.0));
  for (int scale = 2; scale <= 3; ++scale)
    if (resourcePathForRatio(path, scale) == atScale(path, scale))
      icon.addPixmap(resourcePixmap(path, scale));
  return icon;
}
