#include "alarm/WavPadding.h"

#include <QtEndian>
#include <cstring>

QByteArray withTrailingSilence(const QByteArray& wav, int milliseconds) {
  if (wav.size() < 12 || std::memcmp(wav.constData(), "RIFF", 4) != 0 ||
      std::memcmp(wav.constData() + 8, "WAVE", 4) != 0)
    return {};
  quint32 byteRate = 0;
  quint16 blockAlign = 0;
  quint16 bits = 0;
  qsizetype pos = 12;
  while (pos + 8 <= wav.size()) {
    const char* head = wav.constData() + pos;
    const quint32 size = qFromLittleEndian<quint32>(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16 && pos + 8 + 16 <= wav.size()) {
      if (qFromLittleEndian<quint16>(head + 8) != 1) return {};  // PCM only
      byteRate = qFromLittleEndian<quint32>(head + 16);
      blockAlign = qFromLittleEndian<quint16>(head + 20);
      bits = qFromLittleEndian<quint16>(head + 22);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (byteRate == 0 || blockAlign == 0 || pos + 8 + qsizetype(size) > wav.size()) return {};
      qint64 extra = qint64(byteRate) * milliseconds / 1000;
      extra -= extra % blockAlign;
      // Unsigned 8-bit samples are silent at their midpoint.
      const QByteArray silence(extra, bits == 8 ? char(0x80) : char(0));
      QByteArray out = wav;
      const qsizetype end = pos + 8 + size;
      out.insert(end, silence);
      qToLittleEndian<quint32>(size + quint32(extra), out.data() + pos + 4);
      qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
      return out;
    }
    pos += 8 + qsizetype(size) + (size & 1);
  }
  return {};
}
