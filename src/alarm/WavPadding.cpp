#include "alarm/WavPadding.h"

#include <QtEndian>
#include <cstring>

namespace {

// More silence than this means the header is not to be believed.
constexpr qint64 MaxSilenceBytes = 512 * 1024;

struct PcmFormat {
  quint16 channels = 0;
  quint32 sampleRate = 0;
  quint32 byteRate = 0;
  quint16 blockAlign = 0;
  quint16 bits = 0;

  // The silence is sized from these fields, so they must agree with each
  // other and describe a sound a card could play.
  bool sane() const {
    return channels >= 1 && channels <= 8 && sampleRate >= 1 && sampleRate <= 384000 &&
           (bits == 8 || bits == 16 || bits == 24 || bits == 32) && blockAlign == channels * bits / 8 &&
           byteRate == sampleRate * blockAlign;
  }
};

}  // namespace

QByteArray withTrailingSilence(const QByteArray& wav, int milliseconds) {
  if (wav.size() < 12 || std::memcmp(wav.constData(), "RIFF", 4) != 0 ||
      std::memcmp(wav.constData() + 8, "WAVE", 4) != 0 || milliseconds < 0)
    return {};
  PcmFormat format;
  qsizetype pos = 12;
  while (pos + 8 <= wav.size()) {
    const char* head = wav.constData() + pos;
    const quint32 size = qFromLittleEndian<quint32>(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16 && pos + 8 + 16 <= wav.size()) {
      if (qFromLittleEndian<quint16>(head + 8) != 1) return {};  // PCM only
      format.channels = qFromLittleEndian<quint16>(head + 10);
      format.sampleRate = qFromLittleEndian<quint32>(head + 12);
      format.byteRate = qFromLittleEndian<quint32>(head + 16);
      format.blockAlign = qFromLittleEndian<quint16>(head + 20);
      format.bits = qFromLittleEndian<quint16>(head + 22);
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!format.sane() || pos + 8 + qsizetype(size) > wav.size()) return {};
      qint64 extra = qint64(format.byteRate) * milliseconds / 1000;
      extra -= extra % format.blockAlign;
      if (extra > MaxSilenceBytes) return {};
      // Unsigned 8-bit samples are silent at their midpoint.
      const QByteArray silence(extra, format.bits == 8 ? char(0x80) : char(0));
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
