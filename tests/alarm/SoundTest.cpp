#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "alarm/QtSoundPlayer.h"
#include "alarm/SoundTable.h"
#include "alarm/WavLength.h"

namespace {

// A PCM wave file: 16-bit mono, optionally with an extra chunk before the data.
QByteArray wave(int sampleRate, int samples, bool listChunk = false) {
  auto u32 = [](quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
  };
  auto u16 = [](quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
  };
  QByteArray fmt = u16(1) + u16(1) + u32(sampleRate) + u32(sampleRate * 2) + u16(2) + u16(16);
  QByteArray body = "WAVE" + QByteArray("fmt ") + u32(fmt.size()) + fmt;
  if (listChunk) body += QByteArray("LIST") + u32(3) + QByteArray("abc") + QByteArray(1, 0);
  body += QByteArray("data") + u32(samples * 2) + QByteArray(samples * 2, 0);
  return "RIFF" + u32(body.size()) + body;
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

}  // namespace

TEST(SoundTable, MapsListIndexesAndNamesToTheFilesWrittenAtStartUp) {
  EXPECT_EQ(sounds::fileForIndex(QStringLiteral("/cache"), 4), QStringLiteral("/cache/tmpAttn.$$$"));
  EXPECT_EQ(sounds::fileForIndex(QStringLiteral("/cache"), 8), QStringLiteral("/cache/tmpSqeek.$$$"));
  EXPECT_EQ(sounds::fileForIndex(QStringLiteral("/cache"), -1), QString());
  EXPECT_EQ(sounds::fileForIndex(QStringLiteral("/cache"), 9), QString());
  EXPECT_EQ(sounds::indexOfName(QStringLiteral("Digi")), 6);
  EXPECT_EQ(sounds::indexOfName(QStringLiteral("digi")), -1);

  QStringList order;
  for (int i : sounds::StartupOrder) order << QString::fromLatin1(sounds::ByListIndex[i].resource);
  EXPECT_EQ(order, QStringList({"ATTENTION", "BLEEP", "BLEEP2", "READY", "BUZZ", "TOODOO", "DIGI", "CROAK",
                                "SQUEAK"}));
}

TEST(WavLength, ReadsThePlayingTimeFromTheHeader) {
  QTemporaryDir dir;
  EXPECT_EQ(wavLengthMs(write(dir, "a.$$$", wave(22050, 11025))), 500);
  EXPECT_EQ(wavLengthMs(write(dir, "b.$$$", wave(8000, 2000, true))), 250);
  QByteArray truncated = wave(8000, 8000);
  truncated.chop(8000);
  EXPECT_EQ(wavLengthMs(write(dir, "c.$$$", truncated)), 500) << "only what the file holds";
  EXPECT_EQ(wavLengthMs(write(dir, "d.$$$", "RIFF not a wave at all")), std::nullopt);
  EXPECT_EQ(wavLengthMs(write(dir, "e.$$$", QByteArray())), std::nullopt);
  EXPECT_EQ(wavLengthMs(dir.filePath("missing.$$$")), std::nullopt);
}

TEST(QtSoundPlayer, PlayThatCannotBeHeardStillLastsTheSoundsLength) {
  QTemporaryDir dir;
  EXPECT_EQ(QtSoundPlayer::pacedLengthMs(write(dir, "a.$$$", wave(8000, 4000))), 500);
  EXPECT_EQ(QtSoundPlayer::pacedLengthMs(dir.filePath("missing.$$$")), 1000);
  EXPECT_EQ(QtSoundPlayer::pacedLengthMs(write(dir, "z.$$$", wave(8000, 0))), 1000);
}

TEST(QtSoundPlayer, EveryPlayEndsOnceWhetherHeardStoppedOrSuperseded) {
  QTemporaryDir dir;
  const QString shortSound = write(dir, "tmpBleep.$$$", wave(8000, 400));  // 50 ms
  QtSoundPlayer player;
  QSignalSpy ended(&player, &SoundPlayer::finished);

  player.play(shortSound);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(ended.size(), 0) << "never ends inside play()";
  ASSERT_TRUE(ended.wait(5000));
  EXPECT_FALSE(player.isPlaying());

  player.play(dir.filePath("missing.$$$"));
  player.stop();
  EXPECT_FALSE(player.isPlaying());
  ASSERT_TRUE(ended.wait(5000));
  EXPECT_EQ(ended.size(), 2);

  player.play(shortSound);
  player.play(shortSound);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 4; }, 5000));
  player.stop();
  QCoreApplication::processEvents();
  EXPECT_EQ(ended.size(), 4) << "stop when idle reports nothing";
}
