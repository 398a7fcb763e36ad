/*
 * Turns list indexes and names into sound files through the ByListIndex table.
 */
#include "alarm/SoundTable.h"

#include <QDir>

namespace sounds {

QString fileForIndex(const QString& soundDir, int index) {
  if (index < 0 || index >= Count) return {};
  return QDir(soundDir).filePath(QString::fromLatin1(ByListIndex[index].fileName));
}

int indexOfName(const QString& name) {
  for (int i = 0; i < Count; ++i)
    if (name == QLatin1String(ByListIndex[i].name)) return i;
  return -1;
}

}  // namespace sounds
