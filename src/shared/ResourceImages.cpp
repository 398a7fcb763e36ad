#include "shared/ResourceImages.h"

#include <QImageReader>

QImage resourceImage(const QString& path) {
  // With detection on, Qt asks every image plugin whether it reads the named
  // format; with it off, only a plugin of that very name would be asked.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QPixmap resourcePixmap(const QString& path) { return QPixmap::fromImage(resourceImage(path)); }

QIcon resourceIcon(const QString& path) { return QIcon(resourcePixmap(path)); }
