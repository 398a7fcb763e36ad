/*
 * Copies embedded Qt resources, found at ":/type/number" or ":/custom/name", into files. Pictures
 * are written to a temporary file and decoded from it. Prefetching registers a future per picture
 * under a lock and fills the matching promises on the start helper. A later loadResourcePicture
 * without a file name removes that future and waits on it, so each prefetched picture is taken
 * only once.
 */
#include "app/ResourceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "shared/ResourceImages.h"
#include "shared/StartAhead.h"

namespace {

// Values returned by saveResourceToFile; NoError is the 0 that callers test for success.
enum ResourceError : int32_t { NoError = 0, ResourceMissing = 326, FileNotWritable = 75 };

// For example, number 12 of type "PNG" gives ":/png/12".
QString resourcePath(int16_t number, const QString& type) {
  return QStringLiteral(":/") + type.toLower() + u'/' + QString::number(number);
}

// The whole file appears or nothing does: a half-written sound file would
// otherwise be kept for good, since existing files are never rewritten.
bool writeWhole(const QString& fileName, const QByteArray& bytes) {
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(bytes);
  return out.commit();
}

}  // namespace

QString customResourcePath(const QString& name) { return QStringLiteral(":/custom/") + name; }

void writeResourceFile(const QString& DataName, const QString& FileString) {
  // QFileInfo::exists follows links, so a dangling symbolic link is also left alone here.
  if (QFileInfo::exists(FileString) || QFileInfo(FileString).isSymLink()) return;
  QFile resource(customResourcePath(DataName));
  if (!resource.open(QIODevice::ReadOnly)) return;
  writeWhole(FileString, resource.readAll());
}

int32_t saveResourceToFile(int16_t number, const QString& type, const QString& fileName) {
  QFile resource(resourcePath(number, type));
  if (!resource.open(QIODevice::ReadOnly)) return ResourceMissing;
  QFile out(fileName);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return FileNotWritable;
  const QByteArray bytes = resource.readAll();
  if (out.write(bytes) != bytes.size()) return FileNotWritable;
  return NoError;
}

namespace {

QImage loadResourceImage(int16_t number, const QString& type, const QString& fileName) {
  QString target = fileName;
  // With no name given, a file with prefix "~rs" is made in the system temporary folder; if that
  // fails, the result is a null image.
  if (target.isEmpty() && !makeTempFileName(QString(), QStringLiteral("~rs"), 0, target)) return {};
  if (saveResourceToFile(number, type, target) != NoError) return {};
  // Picture resources are PNGs.
  QImage picture = resourceImage(target);
  if (!picture.isNull()) QFile::remove(target);
  return picture;
}

// Pictures being loaded ahead, by resource type and number.
struct Prefetched {
  std::mutex lock;
  std::map<std::pair<QString, int16_t>, std::future<QImage>> pictures;
};

Prefetched& prefetched() {
  static Prefetched instance;
  return instance;
}

// The future is moved out under the lock and waited on after it is released, so the loader thread
// is never blocked by a waiting reader. A second request for the same picture finds nothing and
// loads afresh.
std::optional<QImage> takePrefetched(int16_t number, const QString& type) {
  Prefetched& ahead = prefetched();
  std::future<QImage> picture;
  {
    const std::lock_guard<std::mutex> hold(ahead.lock);
    const auto found = ahead.pictures.find({type.toLower(), number});
    if (found == ahead.pictures.end()) return std::nullopt;
    picture = std::move(found->second);
    ahead.pictures.erase(found);
  }
  return picture.get();
}

}  // namespace

void prefetchResourcePictures(const QList<int16_t>& numbers, const QString& type) {
  Prefetched& ahead = prefetched();
  const std::lock_guard<std::mutex> hold(ahead.lock);
  // Promises cannot be copied, so they live in a shared vector that the background lambda keeps
  // alive.
  auto pending = std::make_shared<std::vector<std::pair<int16_t, std::promise<QImage>>>>();
  for (int16_t number : numbers) {
    // The key is lowercased to match takePrefetched. A new entry holds an invalid future, while a
    // valid one is still pending or untaken, so duplicates are skipped.
    auto& slot = ahead.pictures[{type.toLower(), number}];
    if (slot.valid()) continue;
    pending->emplace_back(number, std::promise<QImage>());
    slot = pending->back().second.get_future();
  }
  if (pending->empty()) return;
  RunAhead([pending, type] {
    for (auto& [number, picture] : *pending) picture.set_value(loadResourceImage(number, type, QString()));
  });
}

QPixmap loadResourcePicture(int16_t number, const QString& type, const QString& fileName) {
  // Handing the image over lets the pixmap take its pixels instead of copying them.
  if (fileName.isEmpty())
    if (auto picture = takePrefetched(number, type)) return QPixmap::fromImage(std::move(*picture));
  return QPixmap::fromImage(loadResourceImage(number, type, fileName));
}

bool makeTempFileName(const QString& directory, const QString& prefix, int16_t unique, QString& result) {
  const QString dir = directory.isEmpty() ? QDir::tempPath() : directory;
  if (dir.isEmpty()) return false;
  QString name;
  if (unique == 0) {
    // The six X's are replaced by unique characters, and the file is created and kept so that no
    // one else gets the name.
    QTemporaryFile file(QDir(dir).filePath(prefix + QStringLiteral("XXXXXX.TMP")));
    file.setAutoRemove(false);
    if (!file.open()) return false;
    name = file.fileName();
  } else {
    // Nothing is created on this path. For example, unique 255 with prefix "~rs" gives
    // "~rsFF.TMP", and unique -1 gives "~rsFFFF.TMP" through the uint16_t cast.
    name =
        QDir(dir).filePath(prefix + QString::number(uint16_t(unique), 16).toUpper() + QStringLiteral(".TMP"));
  }
  result = StripAtNull(name);
  return !result.isEmpty();
}

QString StripAtNull(const QString& text) {
  // For example, "ab\0cd" gives "ab"; text with no NUL comes back whole.
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}
