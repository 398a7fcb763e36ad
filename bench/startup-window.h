#pragma once

#include <QEvent>
#include <QFile>
#include <QObject>
#include <QWidget>
#include <cstdio>

// The start-up benchmark's children: each shows its window and, at the
// window's first paint, prints its resident memory (kB) and how many shared
// objects it has mapped, then ends.
namespace startup {

inline long residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

inline int mappedLibraries() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return -1;
  QList<QByteArray> seen;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash < 0 || !line.contains(".so")) continue;
    const QByteArray path = line.mid(slash);
    if (!seen.contains(path)) seen.append(path);
  }
  return int(seen.size());
}

class ReportAtFirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::printf("%ld %d\n", residentKb(), mappedLibraries());
      std::fflush(stdout);
      std::_Exit(0);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

}  // namespace startup
