#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Writes "short.wav" in `dir`: a twentieth of a second of 8 kHz 8-bit mono
// silence. Returns its path.
inline QString writeSilentWave(const QString& dir) {
  const QByteArray samples(400, char(0x80));
  QByteArray bytes = "RIFF";
  auto le32 = [&](quint32 v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [&](quint16 v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
  le32(36 + quint32(samples.size()));
  bytes.append("WAVEfmt ");
  le32(16), le16(1), le16(1), le32(8000), le32(8000), le16(1), le16(8);
  bytes.append("data");
  le32(quint32(samples.size()));
  const QString path = QDir(dir).filePath(QStringLiteral("short.wav"));
  QFile out(path);
  if (out.open(QIODevice::WriteOnly)) out.write(bytes + samples);
  return path;
}
