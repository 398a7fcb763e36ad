/*
 * Tests the remote message format and the receiver built on it. As the table shows, build prefixes
 * the displayed text with "f" for Fahrenheit and a letter "a" to "d" for one to four places, and
 * it leaves the letter out for any other count. parse and parseValue read values written with "."
 * or "," and grouping from many locales, and localText writes a reading in the current locale.
 * remote::Receiver takes each received chunk with a time in milliseconds, keeps unfinished bytes
 * in pending(), returns the last complete reading of a receive, and holds a letterless message
 * until QuietMs passes with no new data.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <random>
#include <vector>

#include "support/LocaleGuard.h"
#include "remote/RemoteMessage.h"

namespace {

// displayed is the text the server shows, and message is the bytes sent for it.
struct MessageCase {
  bool fahrenheit;
  std::optional<int> places;
  const char* displayed;
  const char* message;
};

// What the server sends for a reading, and what a client takes back from it.
const MessageCase messageCases[] = {
    {false, 2, "21.31", "b21.31"},         {true, 1, "70.4", "fa70.4"},
    {true, std::nullopt, "70.4", "f70.4"}, {false, 4, "-3.1250", "d-3.1250"},
    {false, 3, "0.500", "c0.500"},         {true, 0, "70", "f70"},
    {false, 5, "21.31", "21.31"},          {false, std::nullopt, "21", "21"},
};

}  // namespace

TEST(RemoteMessage, BuildsAndParsesTheSameMessages) {
  for (const MessageCase& c : messageCases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(remote::build(c.fahrenheit, c.places, QString::fromLatin1(c.displayed)), QByteArray(c.message));
    const auto reading = remote::parse(c.message);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->fahrenheit, c.fahrenheit);
    // Counts outside 1 to 4 (0, 5 or none) send no letter, so parse returns no places for them.
    const bool hasLetter = c.places && *c.places >= 1 && *c.places <= 4;
    EXPECT_EQ(reading->places, hasLetter ? c.places : std::nullopt);
    EXPECT_DOUBLE_EQ(reading->value, QString::fromLatin1(c.displayed).toDouble());
    EXPECT_EQ(remote::localText(*reading), QString::fromLatin1(c.displayed));
  }
}

// A place count tells which separator is the decimal one: with 2 places, "1.021,50" reads as
// 1021.5. Without one, a single separator is the decimal, so "1,021" reads as 1.021, while a
// repeated one is grouping, so "1,021,500" reads as 1021500. Five decimals, an exponent, a stray
// letter and 16 digits are all refused.
TEST(RemoteMessage, ReadsValuesWrittenInAnyLocale) {
  struct Case {
    const char* text;
    std::optional<int> places;
    std::optional<double> value;
  } cases[] = {
      {"21.50", 2, 21.5},
      {"21,50", 2, 21.5},
      {"1.021,50", 2, 1021.5},
      {"1,021.50", 2, 1021.5},
      {"1 021,50", 2, 1021.5},
      {"-0,5", 1, -0.5},
      {"21,5", std::nullopt, 21.5},
      {"21.5", std::nullopt, 21.5},
      {"1,021", std::nullopt, 1.021},
      {"1,021,500", std::nullopt, 1021500},
      {"21,12345", std::nullopt, std::nullopt},
      // What a server sends after a failed read at four places.
      {"21.1234", std::nullopt, 21.1234},
      {"21,1234", std::nullopt, 21.1234},
      {"12345,678", std::nullopt, 12345.678},
      {"1234.567,5", 1, std::nullopt},
      {"1.0,50", 2, std::nullopt},
      // The letter promises exactly that many digits after the decimal separator.
      {"21.5", 2, std::nullopt},
      {"21", 1, std::nullopt},
      {"1,021,50", 2, std::nullopt},
      {"21.5.", std::nullopt, std::nullopt},
      {"2..1", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"12a", std::nullopt, std::nullopt},
      {"1e5", std::nullopt, std::nullopt},
      {"1.021,5.0", std::nullopt, std::nullopt},
      {"1234567890123456", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto value = remote::parseValue(QString::fromUtf8(c.text), c.places);
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      EXPECT_DOUBLE_EQ(*value, *c.value);
    }
  }
}

TEST(RemoteMessage, AReadingIsWrittenInTheClientsOwnLocale) {
  const auto fromGerman = remote::parse("b21,50");
  ASSERT_TRUE(fromGerman);
  // The default locale writes "21.50"; under the German guard a later reading comes out as "70,4".
  EXPECT_EQ(remote::localText(*fromGerman), "21.50");
  LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  const auto fromEnglish = remote::parse("fa70.4");
  ASSERT_TRUE(fromEnglish);
  EXPECT_EQ(remote::localText(*fromEnglish), "70,4");
}

namespace {

// atMs is the time of the receive, passed on to the receiver as it is.
struct Arrival {
  qint64 atMs;
  const char* data;  // "" looks again without new data, as the quiet timer does
};

// What a client shows after each arrival of one connection, "" for nothing.
std::vector<QString> shownAfter(const std::vector<Arrival>& arrivals) {
  // Each run uses a new Receiver, so no pending bytes carry over from one case to the next.
  remote::Receiver receiver;
  std::vector<QString> shown;
  for (const Arrival& a : arrivals) {
    const auto reading = receiver.take(QByteArrayView(a.data, qstrlen(a.data)), a.atMs);
    shown.push_back(reading ? remote::localText(*reading) : QString());
  }
  return shown;
}

}  // namespace

// A receive yields its last complete reading, and an unfinished tail waits in pending for the next
// one ("fa7" + "0.5"). Junk at the start of a run spoils data that follows within the quiet time
// ("zzz" then 10 ms later), but not data that follows after it (200 ms). Junk after a reading
// discards the whole receive, and a tail still pending 150 ms later is dropped instead of joined.
TEST(RemoteMessage, TheLastCompleteReadingOfAReceiveWins) {
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<QString> shown;
  } cases[] = {
      {"merged", {{0, "fa70.4fa70.5"}}, {"70.5"}},
      {"three merged", {{0, "b21.31b21.32b21.33"}}, {"21.33"}},
      {"blank between", {{0, "b21.31 fb70.36"}}, {"70.36"}},
      {"tail waits", {{0, "fa70.4fa7"}, {10, "0.5"}}, {"70.4", "70.5"}},
      {"split in the number", {{0, "fa70."}, {10, "4fa70.5"}}, {"", "70.5"}},
      {"split after the markers", {{0, "fa"}, {10, "70.4"}}, {"", "70.4"}},
      {"byte by byte", {{0, "f"}, {1, "a"}, {2, "7"}, {3, "0.4"}}, {"", "", "", "70.4"}},
      {"comma decimals, CR LF", {{0, "b21,31\r\n"}, {1100, "\r\nb21,32\r\n"}}, {"21.31", "21.32"}},
      {"CR LF on its own", {{0, "fa70.4"}, {5, "\r\n"}, {1100, "fa70.5"}}, {"70.4", "", "70.5"}},
      {"garbage after quiet", {{0, "zzz"}, {200, "fa70.4"}}, {"", "70.4"}},
      {"garbage in the run", {{0, "zzz"}, {10, "fa70.4"}}, {"", ""}},
      {"binary", {{0, "\x01\x02\xff garbage"}}, {""}},
      {"junk after a reading", {{0, "fa70.4junk"}}, {""}},
      {"unfinished at quiet", {{0, "fa7"}, {150, "0.5"}}, {"", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownAfter(c.arrivals), c.shown);
  }
}

TEST(RemoteMessage, ALetterlessMessageIsTakenOnlyAfterAQuietTime) {
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<QString> shown;
  } cases[] = {
      // Every prefix of 21.51 reads as a number; none of them is a reading.
      {"byte by byte",
       {{0, "2"}, {20, "1"}, {40, "."}, {60, "5"}, {80, "1"}, {229, ""}, {230, ""}},
       {"", "", "", "", "", "", "21.51"}},
      {"whole", {{0, "21.51"}, {149, ""}, {150, ""}}, {"", "", "21.51"}},
      {"in Fahrenheit", {{0, "f70.4"}, {150, ""}}, {"", "70.4"}},
      {"four decimals", {{0, "21.1234"}, {150, ""}}, {"", "21.1234"}},
      {"after a lettered one", {{0, "fa70.4f70.4"}, {150, ""}}, {"70.4", "70.4"}},
      {"then a lettered one", {{0, "f70.4"}, {1100, "fa70.5"}}, {"", "70.5"}},
      {"a malformed run", {{0, "2"}, {10, "x"}, {20, "1.5"}, {200, ""}}, {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownAfter(c.arrivals), c.shown);
  }
}

TEST(RemoteMessage, TheQuietTimeIsReportedWhileALetterlessMessageWaits) {
  // msUntilSettled is empty while no letterless message waits. After "21.5" at 1000 it is QuietMs,
  // and 100 ms later it is QuietMs - 100; a lettered message clears it, even an unfinished one.
  remote::Receiver receiver;
  EXPECT_FALSE(receiver.msUntilSettled(0));
  receiver.take("21.5", 1000);
  EXPECT_EQ(receiver.msUntilSettled(1000), remote::Receiver::QuietMs);
  EXPECT_EQ(receiver.msUntilSettled(1100), remote::Receiver::QuietMs - 100);
  receiver.take("b21.31", 1120);
  EXPECT_FALSE(receiver.msUntilSettled(1120));
  receiver.take("fa7", 2000);  // unfinished, but its letter says when it is done
  EXPECT_FALSE(receiver.msUntilSettled(2000));
}

TEST(RemoteMessage, RandomBytesNeverBecomeReadings) {
  // A mebibyte of noise in receives of 4 KiB, as fast as they come.
  std::mt19937 random(18);
  remote::Receiver receiver;
  qint64 now = 0;
  int readings = 0;
  for (int chunk = 0; chunk < 256; ++chunk, now += 1) {
    QByteArray data(4096, '\0');
    for (char& c : data) c = char(random());
    readings += receiver.take(data, now) ? 1 : 0;
  }
  // A take after QuietMs would settle any letterless message left waiting, so this counts it too.
  readings += receiver.take({}, now + remote::Receiver::QuietMs) ? 1 : 0;
  EXPECT_EQ(readings, 0);
  EXPECT_LE(receiver.pending().size(), remote::Receiver::MaxPending);
  // After the noise, pending stays within MaxPending and a proper message 1100 ms later is still
  // read.
  const auto reading = receiver.take("b21.31", now + 1100);
  ASSERT_TRUE(reading);
  EXPECT_DOUBLE_EQ(reading->value, 21.31);
}

TEST(RemoteMessage, AHugeOrBinaryReceiveLeavesNothingBehind) {
  remote::Receiver receiver;
  QByteArray huge(1 << 20, '7');
  // An all-digit 1 MiB receive gives no reading and leaves nothing pending.
  EXPECT_FALSE(receiver.take(huge, 0));
  EXPECT_TRUE(receiver.pending().isEmpty());
  QByteArray binary;
  for (int i = 0; i < 256; ++i) binary += char(i);
  EXPECT_FALSE(receiver.take(binary, 10));
  EXPECT_LE(receiver.pending().size(), remote::Receiver::MaxPending);
  // After all 256 byte values, a proper message once QuietMs has passed is still read.
  const auto reading = receiver.take("b21.31", 10 + remote::Receiver::QuietMs);
  ASSERT_TRUE(reading);
  EXPECT_DOUBLE_EQ(reading->value, 21.31);
}
