#include "logging/Windows1252.h"

#include <QChar>
#include <optional>

namespace {
// Code points of bytes 0x80..0x9F; zero where the code page leaves the byte unused.
constexpr char16_t upperControlRange[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Invisible direction marks that some locales put into numbers and dates.
bool isDirectionMark(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// A locale's separators that the code page lacks, as its nearest equivalent,
// so that no figure in a log line turns into '?'.
char32_t separatorStandIn(char32_t cp) {
  switch (cp) {
    case 0x066B:
      return u'.';  // Arabic decimal separator
    case 0x066C:
      return u',';  // Arabic thousands separator
    case 0x202F:
      return 0x00A0;  // narrow no-break space
    default:
      return cp;
  }
}

std::optional<char> encode(char32_t cp) {
  if (isDirectionMark(cp)) return std::nullopt;
  cp = separatorStandIn(cp);
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
  for (int i = 0; i < 32; ++i)
    if (upperControlRange[i] != 0 && upperControlRange[i] == cp) return char(0x80 + i);
  return '?';
}
}  // namespace

QByteArray toWindows1252(QStringView text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A surrogate pair is one character outside the code page; a lone half is unreadable.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    if (c.isSurrogate()) {
      bytes.append('?');
    } else if (const auto byte = encode(c.unicode())) {
      bytes.append(*byte);
    }
  }
  return bytes;
}

QString fromWindows1252(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    const char16_t mapped = b >= 0x80 && b < 0xA0 ? upperControlRange[b - 0x80] : 0;
    text.append(QChar(mapped != 0 ? mapped : char16_t(b)));
  }
  return text;
}
