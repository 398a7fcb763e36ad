#include <gtest/gtest.h>

#include <QLocale>

#include "converter/EntryValidation.h"
#include "logging/LogFields.h"
#include "logging/Windows1252.h"
#include "shared/Formatting.h"
#include "shared/LeadingNumber.h"
#include "support/LocaleGuard.h"
#include "remote/RemoteMessage.h"

namespace {

struct LocaleCase {
  const char* name;
  const char* fixed;    // -1234.5 to two places, no grouping
  const char* grouped;  // the same with the locale's grouping
  const char* logged;   // the fixed text as a log line holds it (Windows-1252)
};

// Locales with digits of their own, and separators that are neither "." nor ",".
const LocaleCase localeCases[] = {
    {"ar_EG", "-1234\u066B50", "-1\u066C234\u066B50", "-1234.50"},
    {"fa_IR", "-1234\u066B50", "-1\u066C234\u066B50", "-1234.50"},
    {"bn_BD", "-1234.50", "-1,234.50", "-1234.50"},
    {"de_DE", "-1234,50", "-1.234,50", "-1234,50"},
    {"fr_FR", "-1234,50", "-1\u202F234,50", "-1234,50"},
    {"de_CH", "-1234.50", "-1\u2019234.50", "-1234.50"},
    {"en_US", "-1234.50", "-1,234.50", "-1234.50"},
};

// Every digit in the text is one of 0 to 9, and the text has some.
bool asciiDigitsOnly(const QString& text) {
  bool any = false;
  for (QChar c : text) {
    if (c.digitValue() < 0) continue;
    if (c.unicode() > u'9') return false;
    any = true;
  }
  return any;
}

}  // namespace

TEST(LocaleDigits, NumbersAreWrittenWithAsciiDigitsAndReadBack) {
  for (const LocaleCase& c : localeCases) {
    SCOPED_TRACE(c.name);
    const QLocale locale(QString::fromLatin1(c.name));
    LocaleGuard pinned(locale);
    const QString fixed = fmt::fixed(-1234.5, 2);
    const QString grouped = fmt::grouped(-1234.5, 2);
    EXPECT_EQ(fixed, QString::fromUtf8(c.fixed));
    EXPECT_EQ(grouped, QString::fromUtf8(c.grouped));

    // The converter takes both back; so do the chart's and the alarm's leading-number readers.
    for (const QString& text : {fixed, grouped}) {
      const auto value = converter::acceptedEntry(text, converter::Direction::CelsiusToFahrenheit);
      ASSERT_TRUE(value) << text.toStdString();
      EXPECT_FLOAT_EQ(*value, -1234.5f);
    }
    EXPECT_DOUBLE_EQ(leadingNumber(fixed, QLocale()), -1234.5);

    // Dates and times too: the log's date field and the alert's stamp.
    const QDateTime when(QDate(2026, 12, 13), QTime(21, 5, 9));
    EXPECT_TRUE(asciiDigitsOnly(fmt::shortDate(when.date()))) << fmt::shortDate(when.date()).toStdString();
    EXPECT_TRUE(asciiDigitsOnly(fmt::generalDateTime(when))) << fmt::generalDateTime(when).toStdString();

    // The log's figures keep every character: no '?' in the line.
    LogInputs in;
    in.fromText = fixed;
    in.toText = fmt::grouped(-2189.1, 2);
    const QByteArray line = toWindows1252(logLine(in, when));
    EXPECT_FALSE(line.contains('?')) << line.toStdString();
    EXPECT_TRUE(line.contains(QByteArray(c.logged) + "\xB0"
                                                     "C"))
        << line.toStdString();
  }
}

TEST(LocaleDigits, AServersMessageIsReadByAClientOfEveryOtherLocale) {
  for (const LocaleCase& server : localeCases) {
    QByteArray message;
    {
      LocaleGuard pinned{QLocale(QString::fromLatin1(server.name))};
      message = remote::build(true, 2, fmt::fixed(-12.5, 2));
    }
    for (const LocaleCase& client : localeCases) {
      SCOPED_TRACE(std::string(server.name) + " to " + client.name);
      LocaleGuard pinned{QLocale(QString::fromLatin1(client.name))};
      const auto reading = remote::parse(message);
      ASSERT_TRUE(reading) << message.toStdString();
      EXPECT_EQ(reading->places, 2);
      EXPECT_DOUBLE_EQ(reading->value, -12.5);
      const auto shown =
          converter::acceptedEntry(remote::localText(*reading), converter::Direction::FahrenheitToCelsius);
      ASSERT_TRUE(shown);
      EXPECT_FLOAT_EQ(*shown, -12.5f);
    }
  }
}
