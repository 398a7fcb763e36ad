/*
 * Checks the remote message format: build and parse as inverses, parseValue reading numbers
 * written with either decimal separator and any grouping, localText writing in the default locale,
 * and Receiver splitting a byte stream into readings. Each table runs under SCOPED_TRACE, so a
 * failure names its input. The pinned locale is English (United States); LocaleGuard switches it
 * for one scope.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "vovoviz/RemoteMessage.h"

namespace {

// Restores the pinned test locale after a case that reads or writes in another.
struct LocaleGuard {
  explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
  // Restores the pinned locale, not whatever was set before the guard.
  ~LocaleGuard() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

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
    // The cases show the letters: 'a' to 'd' mean one to four places and a leading 'f' marks
    // Fahrenheit; zero, five or no places are sent without a letter, so parse returns no places
    // for them.
    const bool hasLetter = c.places && *c.places >= 1 && *c.places <= 4;
    EXPECT_EQ(reading->places, hasLetter ? c.places : std::nullopt);
    EXPECT_DOUBLE_EQ(reading->value, QString::fromLatin1(c.displayed).toDouble());
    EXPECT_EQ(remote::localText(*reading), QString::fromLatin1(c.displayed));
  }
}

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
  // With a place count, the separator followed by exactly that many digits is the decimal one, so
  // "21,50" and "1.021,50" both read with a decimal comma. Without it, a single separator is
  // decimal ("1,021" is 1.021) and a repeated one is grouping ("1,021,500").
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
  // A decimal comma is accepted from the wire, yet under the pinned locale it is shown with a
  // point.
  const auto fromGerman = remote::parse("b21,50");
  ASSERT_TRUE(fromGerman);
  EXPECT_EQ(remote::localText(*fromGerman), "21.50");
  LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  const auto fromEnglish = remote::parse("fa70.4");
  ASSERT_TRUE(fromEnglish);
  EXPECT_EQ(remote::localText(*fromEnglish), "70,4");
}

TEST(RemoteMessage, TheLastCompleteReadingOfAReceiveWins) {
  struct Case {
    std::vector<const char*> receives;  // one connection, in order
    const char* shown;                  // after the last receive; "" = nothing applied
  } cases[] = {
      {{"fa70.4fa70.5"}, "70.5"},  {{"b21.31b21.32b21.33"}, "21.33"}, {{"b21.31 fb70.36"}, "70.36"},
      {{"fa70.4fa7"}, "70.4"},  // the tail waits for its rest
      {{"fa7", "0.5"}, "70.5"},    {{"fa70.", "4fa70.5"}, "70.5"},    {{"\x01\x02\xff garbage"}, ""},
      {{"zzz", "fa70.4"}, "70.4"}, {{"fa", "70.4"}, "70.4"},          {{"f", "a", "7", "0.4"}, "70.4"},
      {{"fa70.4", "junk"}, ""},
  };
  // Each case gets a fresh Receiver. last keeps only what the final receive returned, so "fa70.4"
  // followed by "junk" shows nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receives.front());
    remote::Receiver receiver;
    std::optional<remote::Reading> last;
    for (const char* r : c.receives) last = receiver.take(QByteArrayView(r, qstrlen(r)));
    EXPECT_EQ(last ? remote::localText(*last) : QString(), QString::fromLatin1(c.shown));
  }
}

TEST(RemoteMessage, AHugeOrBinaryReceiveLeavesNothingBehind) {
  remote::Receiver receiver;
  QByteArray huge(1 << 20, '7');
  // A megabyte of digits with no message letter gives nothing and leaves nothing pending.
  EXPECT_FALSE(receiver.take(huge));
  EXPECT_TRUE(receiver.pending().isEmpty());
  QByteArray binary;
  for (int i = 0; i < 256; ++i) binary += char(i);
  EXPECT_FALSE(receiver.take(binary));
  // Binary input may leave a tail, but never more than MaxPending bytes.
  EXPECT_LE(receiver.pending().size(), remote::Receiver::MaxPending);
  // The junk before must not stop a clean message from parsing.
  const auto reading = receiver.take("b21.31");
  ASSERT_TRUE(reading);
  EXPECT_DOUBLE_EQ(reading->value, 21.31);
}
