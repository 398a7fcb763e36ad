#include "shared/ResourceImages.h"

#include <QImageReader>

QPixmap resourcePixmap(const QString& path) {
  // With detection on, Qt asks every image plugin whether it reads the named
  // format; with it off, only a plugin of that very name would be asked.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

QIcon resourceIcon(const QString& path) { return QIcon(resourcePixmap(path)); }
