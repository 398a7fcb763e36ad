/*
 * Tests for the alarm's sound support: the table that maps list indexes and names to cached sound
 * files, reading a wave file's playing time, the player's pacing and its one-finished-per-play
 * rule, and padding a wave with trailing silence. Each test builds silent 16-bit mono PCM data
 * with wave() and writes it into a temporary folder with write(), so the code under test reads
 * real files from disk.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "sound/QtSoundPlayer.h"
#include "alarm/SoundTable.h"
#include "alarm/WavLength.h"
#include "alarm/WavPadding.h"
#include "support/SoundServerPeer.h"

namespace {

// A silent PCM wave file: 16-bit mono, optionally with an extra chunk before the data.
QByteArray wave(int sampleRate, int samples, bool listChunk = false) {
  // Two zero bytes per sample, so at 8000 Hz each second of sound is 16000 data bytes.
  return pcmWave(sampleRate, QByteArray(samples * 2, 0), listChunk);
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
  // Indexes -1 and 9 both give an empty name, so of the indexes shown only 0 to 8 map to files.
  EXPECT_EQ(sounds::fileForIndex(QStringLiteral("/cache"), -1), QString());
  EXPECT_EQ(sounds::fileForIndex(QStringLiteral("/cache"), 9), QString());
  EXPECT_EQ(sounds::indexOfName(QStringLiteral("Digi")), 6);
  // Names are matched case-sensitively: "Digi" is 6 while "digi" is not found.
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
  // The header still describes 16000 data bytes (1000 ms), but after the chop only 8000 bytes
  // remain, 4000 samples at 8000 Hz.
  EXPECT_EQ(wavLengthMs(write(dir, "c.$$$", truncated)), 500) << "only what the file holds";
  EXPECT_EQ(wavLengthMs(write(dir, "d.$$$", "RIFF not a wave at all")), std::nullopt);
  EXPECT_EQ(wavLengthMs(write(dir, "e.$$$", QByteArray())), std::nullopt);
  EXPECT_EQ(wavLengthMs(dir.filePath("missing.$$$")), std::nullopt);
}

TEST(QtSoundPlayer, PlayThatCannotBeHeardStillLastsTheSoundsLength) {
  QTemporaryDir dir;
  EXPECT_EQ(QtSoundPlayer::pacedLengthMs(write(dir, "a.$$$", wave(8000, 4000))), 500);
  // A missing file and a sound of zero samples both fall back to 1000 ms.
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

  // A missing file still counts as a play, and stopping it must still bring exactly one
  // finished(), the second so far.
  player.play(dir.filePath("missing.$$$"));
  player.stop();
  EXPECT_FALSE(player.isPlaying());
  ASSERT_TRUE(ended.wait(5000));
  EXPECT_EQ(ended.size(), 2);

  player.play(shortSound);
  // The second play supersedes the first, yet each still ends once, so these two plays bring the
  // count to four.
  player.play(shortSound);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 4; }, 5000));
  player.stop();
  QCoreApplication::processEvents();
  EXPECT_EQ(ended.size(), 4) << "stop when idle reports nothing";
}

TEST(WavPadding, AddsSilenceInsideTheDataChunkAndKeepsTheHeaderTrue) {
  QTemporaryDir dir;
  const QByteArray sound = wave(8000, 800, true);  // 100 ms after a LIST chunk
  const QByteArray padded = withTrailingSilence(sound, 300);
  // 300 ms at 8000 Hz of 2-byte samples is 16000 B/s × 0.3 = 4800 bytes.
  ASSERT_EQ(padded.size(), sound.size() + 4800);
  // Offset 4 holds the RIFF size, which must equal the whole file less its first 8 bytes.
  EXPECT_EQ(qFromLittleEndian<quint32>(padded.constData() + 4), quint32(padded.size() - 8));
  EXPECT_EQ(wavLengthMs(write(dir, "p.$$$", padded)), 400);
  EXPECT_EQ(padded.right(4800), QByteArray(4800, 0));

  QByteArray eightBit = wave(8000, 800);
  eightBit[34] = 8;                                      // bits per sample
  eightBit[32] = 1;                                      // block align
  qToLittleEndian<quint32>(8000, eightBit.data() + 28);  // byte rate
  // With 8-bit samples at 8000 B/s, 10 ms is 80 bytes, and their silence is 0x80, the unsigned
  // midpoint, not zero.
  EXPECT_EQ(withTrailingSilence(eightBit, 10).right(40), QByteArray(40, char(0x80))) << "unsigned silence";
  EXPECT_TRUE(withTrailingSilence("RIFF not a wave at all", 300).isEmpty());
  QByteArray truncated = sound;
  truncated.chop(10);
  EXPECT_TRUE(withTrailingSilence(truncated, 300).isEmpty());
}

// Every field the silence is sized from, each made to disagree on its own.
TEST(WavPadding, HeaderThatDoesNotAddUpGetsNoPadding) {
  struct Case {
    const char* what;
    int offset;
    int bytes;
    quint32 value;
  };
  // Offsets are fields of the 44-byte header: 22 channels, 24 sample rate, 28 byte rate, 32 block
  // align, 34 bits per sample; "twice the format's" is 32000 against 8000 × 2 = 16000.
  const Case cases[] = {
      {"byte rate of 4 GB/s", 28, 4, 0xFFFFFFFFu},
      {"byte rate twice the format's", 28, 4, 32000},
      {"byte rate zero", 28, 4, 0},
      {"block align zero", 32, 2, 0},
      {"block align not channels times sample bytes", 32, 2, 4},
      {"no channels", 22, 2, 0},
      {"sample rate zero", 24, 4, 0},
      {"twelve-bit samples", 34, 2, 12},
  };
  const QByteArray good = wave(8000, 0);  // 44 bytes, as short as a wave file gets
  ASSERT_EQ(good.size(), 44);
  ASSERT_EQ(withTrailingSilence(good, 300).size(), 44 + 4800);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bad = good;
    if (c.bytes == 4)
      qToLittleEndian<quint32>(c.value, bad.data() + c.offset);
    else
      qToLittleEndian<quint16>(quint16(c.value), bad.data() + c.offset);
    // Any single field that disagrees makes the padding refuse, giving an empty array.
    EXPECT_TRUE(withTrailingSilence(bad, 300).isEmpty());
  }
}

TEST(WavPadding, SilenceStaysWithinAFewHundredKilobytes) {
  // Consistent, but 8 channels of 32-bit samples at 384 kHz: 3.7 MB for 300 ms.
  QByteArray wide = wave(8000, 0);
  qToLittleEndian<quint16>(8, wide.data() + 22);
  qToLittleEndian<quint32>(384000, wide.data() + 24);
  // Byte rate is 384000 × 32 = 12,288,000 B/s, so 300 ms would be 3,686,400 bytes and is refused,
  // while 10 ms is 122,880 bytes.
  qToLittleEndian<quint32>(384000 * 32, wide.data() + 28);
  qToLittleEndian<quint16>(32, wide.data() + 32);
  qToLittleEndian<quint16>(32, wide.data() + 34);
  EXPECT_TRUE(withTrailingSilence(wide, 300).isEmpty());
  EXPECT_EQ(withTrailingSilence(wide, 10).size(), 44 + 122880) << "a short tail of the same format is fine";
}
