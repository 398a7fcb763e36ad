#include <gtest/gtest.h>

#include <cstdlib>

#include "converter/Conversion.h"
#include "converter/EntryValidation.h"
#include "shared/Formatting.h"

using converter::Direction;

namespace {

// The converter's result for a typed Celsius text, as Text2 shows it.
QString shownFahrenheit(const QString& typed, int places) {
  const std::optional<float> value = converter::acceptedEntry(typed, Direction::CelsiusToFahrenheit);
  if (!value) return QStringLiteral("refused");
  return fmt::grouped(converter::celsiusToFahrenheit(*value), places);
}

// `units` counts steps of 10^-decimals; the text is what a user types.
QString typedText(long units, int decimals) {
  const long scale = decimals == 2 ? 100 : 1000;
  const QString digits = QString::number(std::labs(units) % scale).rightJustified(decimals, u'0');
  return (units < 0 ? QStringLiteral("-") : QString()) + QString::number(std::labs(units) / scale) + u'.' +
         digits;
}

// The exact °F of a Celsius value given in steps of 10^-decimals, rounded half
// away from zero to `places`: F = C * 9 / 5 + 32 computed in whole numbers.
QString exactFahrenheit(long units, int decimals, int places) {
  // In steps of 10^-(decimals + 1), F is units * 18 + 32 * 10^(decimals + 1).
  long power = 1;
  for (int i = 0; i < decimals + 1; ++i) power *= 10;
  const long fine = units * 18 + 32 * power;
  long step = 1;
  for (int i = 0; i < decimals + 1 - places; ++i) step *= 10;
  const long magnitude = (std::labs(fine) + step / 2) / step;  // in steps of 10^-places
  long placesPower = 1;
  for (int i = 0; i < places; ++i) placesPower *= 10;
  const QString fraction = QString::number(magnitude % placesPower).rightJustified(places, u'0');
  return (fine < 0 && magnitude != 0 ? QStringLiteral("-") : QString()) +
         QString::number(magnitude / placesPower) + u'.' + fraction;
}

}  // namespace

TEST(DisplayRounding, HalvesRoundAsTheValueReadsInDecimal) {
  const struct {
    const char* name;
    QString shown;
    const char* expected;
  } cases[] = {
      // Singles whose binary value lies just below the half.
      {"0.025 C", shownFahrenheit("0.025", 2), "32.05"},
      {"-48.25 C", shownFahrenheit("-48.25", 1), "-54.9"},
      {"32.045f", fmt::fixed(32.045f, 2), "32.05"},
      {"2.675f", fmt::fixed(2.675f, 2), "2.68"},
      {"0.125f", fmt::fixed(0.125f, 2), "0.13"},
      {"-0.005f", fmt::fixed(-0.005f, 2), "-0.01"},
      // A carry through every digit, and no negative zero.
      {"9.995f", fmt::fixed(9.995f, 2), "10.00"},
      {"-99.95f", fmt::grouped(-99.95f, 1), "-100.0"},
      {"-0.004f", fmt::fixed(-0.004f, 2), "0.00"},
      {"1e20f", fmt::grouped(1e20f, 2), "100,000,000,000,000,000,000.00"},
      // Doubles: the binary value, and the arithmetic's error in the last digits.
      {"1.005", fmt::fixed(1.005, 2), "1.01"},
      {"1.15 * 3", fmt::fixed(1.15 * 3, 1), "3.5"},
      {"21.3125 C as F", fmt::fixed(9.0 / 5.0 * 21.3125 + 32.0, 3), "70.363"},
      {"0.1 + 0.2", fmt::fixed(0.1 + 0.2, 4), "0.3000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, QString::fromLatin1(c.expected)) << c.name;
}

// Every typed Celsius value from -50 to 50 in hundredths at one place and in
// thousandths at two places shows the exactly rounded Fahrenheit value.
TEST(DisplayRounding, CelsiusSweepShowsNoWrongResult) {
  const struct {
    int decimals;
    int places;
  } sweeps[] = {{2, 1}, {3, 2}};
  for (const auto& sweep : sweeps) {
    const long limit = sweep.decimals == 2 ? 5000 : 50000;
    int wrong = 0;
    QStringList examples;
    for (long units = -limit; units <= limit; ++units) {
      const QString typed = typedText(units, sweep.decimals);
      const QString expected = exactFahrenheit(units, sweep.decimals, sweep.places);
      if (shownFahrenheit(typed, sweep.places) != expected) {
        ++wrong;
        if (examples.size() < 5) examples << typed + u'=' + shownFahrenheit(typed, sweep.places);
      }
    }
    EXPECT_EQ(wrong, 0) << "places " << sweep.places << ": " << examples.join(u' ').toStdString();
  }
}
