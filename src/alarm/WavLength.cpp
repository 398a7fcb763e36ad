/*
 * Opens the file, checks the RIFF/WAVE tags and walks at most 64 chunks. It takes the byte rate
 * from the format chunk and divides the data chunk's size, clipped to the bytes actually present,
 * by that rate.
 */
#include "alarm/WavLength.h"

#include <QFile>
#include <QtEndian>

namespace {
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
bool skipBytes(QFile& f, qint64 n) { return n == 0 || f.skip(n) == n; }
}  // namespace

std::optional<int> wavLengthMs(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  char riff[12];
  if (f.read(riff, 12) != 12 || memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  quint32 byteRate = 0;
  // Walk the chunks; the format chunk comes before the data chunk.
  for (int guard = 0; guard < 64; ++guard) {
    char head[8];
    if (f.read(head, 8) != 8) return std::nullopt;
    const quint32 size = le32(head + 4);
    if (memcmp(head, "fmt ", 4) == 0) {
      if (size < 16) return std::nullopt;
      char fmt[16];
      if (f.read(fmt, 16) != 16) return std::nullopt;
      byteRate = le32(fmt + 8);
      // Chunks are padded to an even size: a format chunk of size 18 skips 2 bytes, and one of
      // size 17 skips 1 plus 1 pad byte.
      if (!skipBytes(f, qint64(size) - 16 + (size & 1))) return std::nullopt;
    } else if (memcmp(head, "data", 4) == 0) {
      if (byteRate == 0) return std::nullopt;
      // A truncated file plays only what it holds.
      const qint64 available = f.size() - f.pos();
      const qint64 bytes = qMin<qint64>(size, qMax<qint64>(0, available));
      // Example: 88200 data bytes at byte rate 44100 gives 2000 ms. The one-day cap keeps the
      // result within int.
      return static_cast<int>(qMin<qint64>(bytes * 1000 / byteRate, 24LL * 3600 * 1000));
    } else if (!skipBytes(f, qint64(size) + (size & 1))) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}
