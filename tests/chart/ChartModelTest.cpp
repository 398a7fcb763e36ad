/*
 * Tests for the chart model without any window: how axis bounds are rounded and printed from the
 * decimals text, how time-axis labels are thinned, and how points flow into the rows. ChartFixture
 * stands in for the main panel, building each reading from a Celsius value in the chosen unit and
 * number of places. Each point advances a one-second clock starting from noon, so the first point
 * is stamped 12:00:01. Records in buffer() hold a label, then the Celsius text and the Fahrenheit
 * text joined by @, and the rows must always match a fresh parse of those records. Cases that
 * change the default locale restore it before their checks.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "chart/ChartModel.h"
#include "shared/Formatting.h"

namespace {

// --- Rounding of the axis bounds by the decimals text ---------------------

struct BoundCase {
  double value;
  const char* decimals;
  // An empty text marks a case where only the read-back value is checked.
  const char* text;  // as the pattern prints it; "" when the text leaves it alone
  double readBack;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.value << " with \"" << c.decimals << "\""; }

class BoundRounding : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundRounding, PrintsThePatternAndReadsItBack) {
  const BoundCase& c = GetParam();
  // Printing is checked only for decimals that have a pattern; the other cases check only that the
  // value is left unchanged.
  if (*c.text) {
    EXPECT_EQ(ChartModel::boundText(c.value, QString::fromLatin1(c.decimals).toInt()), c.text);
  }
  EXPECT_DOUBLE_EQ(ChartModel::roundBound(c.value, QString::fromLatin1(c.decimals)), c.readBack);
}

// With a decimals text d from 2 to 4, the printed bound is the value rounded to d−1 places
// followed by a literal 1: 19.456 with "3" gives 19.46 and then 19.461, and 0.25 with "2" gives
// 0.3 and then ".31". With "1", the value is simply rounded to one place, and −0.04 prints as ".0"
// with no sign. Texts other than "1" to "4", including "5", "" and "2 " with its trailing blank,
// leave the bound as computed.
INSTANTIATE_TEST_SUITE_P(
    Patterns, BoundRounding,
    ::testing::Values(BoundCase{19.456, "1", "19.5", 19.5},
                      // The 1 of "#.01" is printed as it stands.
                      BoundCase{19.456, "2", "19.51", 19.51}, BoundCase{19.456, "3", "19.461", 19.461},
                      BoundCase{19.4567, "4", "19.4571", 19.4571}, BoundCase{21.5, "2", "21.51", 21.51},
                      // No integer digit below 1.
                      BoundCase{0.5, "1", ".5", 0.5}, BoundCase{0.04, "1", ".0", 0.0},
                      BoundCase{-0.5, "1", "-.5", -0.5}, BoundCase{-0.04, "1", ".0", 0.0},
                      BoundCase{-19.456, "2", "-19.51", -19.51}, BoundCase{-19.45, "1", "-19.5", -19.5},
                      BoundCase{0.25, "2", ".31", 0.31},
                      // Any other choice keeps the bound as computed.
                      BoundCase{19.456, "", "", 19.456}, BoundCase{19.456, "5", "", 19.456},
                      BoundCase{19.456, "2 ", "", 19.456}));

// Under German, where the decimal point is a comma, the printed "19,5" must still read back as
// 19.5 rather than losing its decimals. The locale is restored before the check so that later
// cases run under the US locale.
TEST(BoundRoundingLocale, AReadBackBoundKeepsItsDecimalsWhereTheLocaleWritesACommaPoint) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const double rounded = ChartModel::roundBound(19.456, u"1");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_DOUBLE_EQ(rounded, 19.5);
}

// --- Time-axis labels -------------------------------------------------------

struct ThinCase {
  int rows;
  int room;
  std::vector<int> expected;
};

void PrintTo(const ThinCase& c, std::ostream* os) { *os << c.rows << " rows in " << c.room << " room"; }

class LabelThinning : public ::testing::TestWithParam<ThinCase> {};

TEST_P(LabelThinning, EvenlySpacedEndingAtTheNewestRow) {
  const ThinCase& c = GetParam();
  EXPECT_EQ(thinnedLabelRows(c.rows, c.room), c.expected);
}

// With 60 rows and room for 8, seven labels are picked at a step of 9, ending at row 59: 59 − 6·9
// = 5 is the first. Room for 0 or 1 still gives the newest row, and rows that fit entirely are all
// kept.
INSTANTIATE_TEST_SUITE_P(Cases, LabelThinning,
                         ::testing::Values(ThinCase{0, 5, {}}, ThinCase{3, 5, {0, 1, 2}},
                                           ThinCase{60, 8, {5, 14, 23, 32, 41, 50, 59}},
                                           ThinCase{1000, 1, {999}}, ThinCase{1000, 0, {999}},
                                           ThinCase{1000, 2, {0, 999}}));

// Room starts at 1 here, because room 0 still yields one label.
TEST(LabelThinningLimits, NeverMoreLabelsThanSlotsAndAlwaysTheNewest) {
  for (int rows : {60, 61, 999, 1000})
    for (int room = 1; room <= 40; ++room) {
      const std::vector<int> picked = thinnedLabelRows(rows, room);
      ASSERT_FALSE(picked.empty());
      EXPECT_LE(int(picked.size()), room) << rows << " rows, " << room << " room";
      EXPECT_EQ(picked.back(), rows - 1);
    }
}

// --- Points, axis bounds and units -------------------------------------------

// Stands in for the main panel: a reading in °C shown in the chosen unit.
class ChartFixture : public ::testing::Test {
 protected:
  // Builds what the panel would show for a Celsius reading: fromText is in the shown unit and
  // toText in the other, both at the given number of places. For example, 20.5 °C gives "20.5" and
  // "68.9".
  MainPanelValues reading(double celsius) const {
    const double f = 9.0 / 5.0 * celsius + 32.0;
    MainPanelValues v;
    v.fahrenheit = fahrenheit;
    v.fromText = fmt::fixed(fahrenheit ? f : celsius, places);
    v.toText = fmt::fixed(fahrenheit ? celsius : f, places);
    v.decimalsText = decimals;
    return v;
  }

  void load() { model.load(reading(0.0)); }
  void activate() { model.activate(shortPeriod, fahrenheit); }
  // The clock moves one second before every point, so labels read 12:00:01, 12:00:02, and so on.
  bool point(double celsius) {
    now = now.addSecs(1);
    return model.addPoint(true, shortPeriod, reading(celsius), now);
  }

  std::vector<double> values() const {
    std::vector<double> out;
    for (const ChartRow& r : model.rows()) out.push_back(r.value);
    return out;
  }

  ChartModel model;
  bool fahrenheit = false;
  bool shortPeriod = true;
  int places = 1;
  QString decimals = "1";
  QTime now = QTime(12, 0, 0);
};

// Before any point, the rows are a flat picture of 60 rows labelled "*" at 0, and the empty buffer
// waits for the first point to refill it.
TEST_F(ChartFixture, LoadDrawsAFlatPictureAndWaitsForARefill) {
  load();
  ASSERT_EQ(model.rows().size(), 60u);
  for (const ChartRow& r : model.rows()) {
    EXPECT_EQ(r.label, "*");
    EXPECT_EQ(r.value, 0.0);
  }
  EXPECT_EQ(model.axisMin(), 0.0);
  EXPECT_EQ(model.axisMax(), 0.0);
  EXPECT_TRUE(model.buffer().isEmpty());
  EXPECT_TRUE(model.refillPending());
  EXPECT_EQ(model.valueAxisTitle(), "Temp");
}

TEST_F(ChartFixture, APlotFollowsTheReadingsAndItsAxisOnlyWidens) {
  load();
  activate();
  EXPECT_EQ(model.valueAxisTitle(), "Temp \u00B0C");

  // The first point fills the width with that reading, the axis ± 1 around it.
  ASSERT_TRUE(point(20.5));
  ASSERT_EQ(model.buffer().size(), 60);
  // Records keep the Celsius text before the @ and the Fahrenheit text after it; the refill rows
  // carry "*" as their label.
  EXPECT_EQ(model.buffer().front(), "*,20.5@68.9");
  EXPECT_EQ(values(), std::vector<double>(60, 20.5));
  EXPECT_EQ(model.rows().back().label, "*");
  EXPECT_DOUBLE_EQ(model.axisMin(), 19.5);
  EXPECT_DOUBLE_EQ(model.axisMax(), 21.5);

  // Each later point enters at the right and pushes the oldest out.
  ASSERT_TRUE(point(22.0));
  ASSERT_EQ(model.rows().size(), 60u);
  EXPECT_EQ(model.rows().back().label, "12:00:02");
  EXPECT_EQ(model.rows().back().value, 22.0);
  EXPECT_EQ(model.rows().front().label, "*");
  // 22.0 + 1 widens the maximum to 23.0, while the minimum of 19.5 still holds.
  EXPECT_DOUBLE_EQ(model.axisMax(), 23.0);
  EXPECT_DOUBLE_EQ(model.axisMin(), 19.5);

  // A reading equal to a bound leaves it.
  ASSERT_TRUE(point(19.5));
  EXPECT_DOUBLE_EQ(model.axisMin(), 19.5);
  ASSERT_TRUE(point(18.0));
  EXPECT_DOUBLE_EQ(model.axisMin(), 17.0);
  // The bounds never shrink.
  ASSERT_TRUE(point(20.0));
  EXPECT_DOUBLE_EQ(model.axisMin(), 17.0);
  EXPECT_DOUBLE_EQ(model.axisMax(), 23.0);
  EXPECT_EQ(model.lastPointTime(), now);
}

TEST_F(ChartFixture, SwitchingToFahrenheitReplotsTheStoredTextsAndConvertsTheBounds) {
  load();
  activate();
  point(20.5);
  point(22.0);
  fahrenheit = true;
  ASSERT_TRUE(point(21.0));
  EXPECT_EQ(model.buffer().back().section(u',', 1), "21.0@69.8");
  EXPECT_DOUBLE_EQ(model.rows().front().value, 68.9);
  EXPECT_DOUBLE_EQ(model.rows()[58].value, 71.6);
  EXPECT_DOUBLE_EQ(model.rows().back().value, 69.8);
  // The Celsius bounds 19.5 and 23.0 are converted: 1.8·19.5 + 32 = 67.1 and 1.8·23 + 32 = 73.4.
  // The rows are re-read from the Fahrenheit side of each record.
  EXPECT_DOUBLE_EQ(model.axisMin(), 67.1);
  EXPECT_DOUBLE_EQ(model.axisMax(), 73.4);
  EXPECT_EQ(model.valueAxisTitle(), "Temp \u00B0F");

  // And back.
  fahrenheit = false;
  ASSERT_TRUE(point(21.0));
  // Switching back gives the Celsius bounds as they stood; the 21.0 point lies inside them.
  EXPECT_DOUBLE_EQ(model.axisMin(), 19.5);
  EXPECT_DOUBLE_EQ(model.axisMax(), 23.0);
  EXPECT_EQ(model.valueAxisTitle(), "Temp \u00B0C");
  EXPECT_DOUBLE_EQ(model.rows().front().value, 20.5);
}

TEST_F(ChartFixture, UntickingFreezesThePictureAndTickingAgainStartsAFreshPlot) {
  load();
  activate();
  point(20.5);
  point(22.0);
  const std::vector<double> frozen = values();

  model.deactivate();
  // Once deactivated, a point is refused, the records are dropped, and the next plot must refill,
  // while the rows keep their frozen values.
  EXPECT_FALSE(model.addPoint(false, shortPeriod, reading(30.0), now));
  EXPECT_TRUE(model.buffer().isEmpty());
  EXPECT_TRUE(model.refillPending());
  EXPECT_EQ(values(), frozen);

  activate();
  ASSERT_TRUE(point(25.0));
  // The new plot starts from scratch: 60 rows of 25.0, with bounds of 25 ± 1.
  EXPECT_EQ(values(), std::vector<double>(60, 25.0));
  EXPECT_DOUBLE_EQ(model.axisMin(), 24.0);
  EXPECT_DOUBLE_EQ(model.axisMax(), 26.0);
}

TEST_F(ChartFixture, LongPeriodKeepsAThousandPointsDroppingTheOldest) {
  shortPeriod = false;
  load();
  activate();
  point(10.0);
  // The long period refills 1000 records from its first point.
  ASSERT_EQ(model.buffer().size(), 1000);
  for (int i = 1; i <= 1000; ++i) point(10.0 + i / 100.0);
  ASSERT_EQ(model.rows().size(), 1000u);
  // After 1000 more points, all of the refill has been pushed out. The oldest row is then the
  // first real point after the refill, stamped 12:00:02; its 10.01 was shown at one place, so it
  // reads 10.0.
  EXPECT_EQ(model.rows().front().label, "12:00:02");
  EXPECT_DOUBLE_EQ(model.rows().front().value, 10.0);  // 10.01 at one place
  point(50.0);
  ASSERT_EQ(model.rows().size(), 1000u);
  EXPECT_EQ(model.rows().front().label, "12:00:03");
  EXPECT_EQ(model.rows().back().value, 50.0);
}

TEST_F(ChartFixture, RoundingFollowsTheDecimalsTextShownEvenBeforeConvert) {
  load();
  activate();
  // The axis max of 21.5 is printed with the "2" pattern as 21.51, and the min of 19.5 as 19.51.
  decimals = "2";  // chosen in the list, not yet converted: the texts still have one place
  point(20.5);
  EXPECT_DOUBLE_EQ(model.axisMax(), 21.51);
  EXPECT_DOUBLE_EQ(model.axisMin(), 19.51);
  decimals = "3";
  // The max never shrinks, so 21.51 is re-rounded with "3": to two places it stays 21.51, and the
  // appended 1 gives 21.511.
  point(20.5);
  EXPECT_DOUBLE_EQ(model.axisMax(), 21.511);
}

TEST_F(ChartFixture, TextsThatAreNoNumberPlotAsZero) {
  load();
  activate();
  MainPanelValues v = reading(20.5);
  v.fromText = "abc";
  v.toText = "";
  ASSERT_TRUE(model.addPoint(true, true, v, now));
  EXPECT_EQ(values(), std::vector<double>(60, 0.0));
  // Both unreadable texts plot as 0, so the first point's bounds are 0 ± 1.
  EXPECT_DOUBLE_EQ(model.axisMax(), 1.0);
}

TEST_F(ChartFixture, ReadingsWrittenWithACommaPointPlotWithTheirDecimals) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  load();
  activate();
  point(20.5);
  point(-3.25);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_DOUBLE_EQ(model.rows().front().value, 20.5);
  // −3.25 at one place reads −3.3, and the minimum becomes −3.3 − 1 = −4.3.
  EXPECT_DOUBLE_EQ(model.rows().back().value, -3.3);
  EXPECT_DOUBLE_EQ(model.axisMin(), -4.3);
}

// A rebuild is expected only for the first point of a plot and for a change of unit. A change of
// places at point 90 must still leave the rows merely shifted.
TEST_F(ChartFixture, RowsKeptPointByPointMatchAFreshReadingOfTheRecords) {
  using Change = ChartModel::RowChange;
  load();
  activate();
  ASSERT_TRUE(point(20.5));
  EXPECT_EQ(model.rowChange(), Change::Rebuilt);
  for (int i = 1; i <= 130; ++i) {
    if (i == 50) fahrenheit = true;
    if (i == 51) fahrenheit = false;
    if (i == 90) places = 2;
    ASSERT_TRUE(point(18.0 + (i % 11) * 0.35));
    // Only a change of unit builds every row afresh; otherwise the rows shift.
    EXPECT_EQ(model.rowChange(), i == 50 || i == 51 ? Change::Rebuilt : Change::Shifted) << "point " << i;

    const QStringList& records = model.buffer();
    ASSERT_EQ(model.rows().size(), size_t(records.size()));
    for (qsizetype k = 0; k < records.size(); ++k) {
      const QString label = records[k].section(u',', 0, 0);
      const QString pair = records[k].section(u',', 1);
      // The row value comes from the side of the @ for the shown unit, and the label is everything
      // before the first comma.
      const double value = (fahrenheit ? pair.section(u'@', 1) : pair.section(u'@', 0, 0)).toDouble();
      ASSERT_EQ(model.rows()[size_t(k)].label, label) << "row " << k << " after point " << i;
      ASSERT_EQ(model.rows()[size_t(k)].value, value) << "row " << k << " after point " << i;
    }
  }

  // A new plot starts over from its first point.
  model.deactivate();
  activate();
  ASSERT_TRUE(point(30.0));
  EXPECT_EQ(model.rowChange(), Change::Rebuilt);
  EXPECT_EQ(values(), std::vector<double>(60, 30.0));
}

// An empty label gives the default title. A blank-only label is trimmed to nothing but still
// counts as given, which leaves just the leading space of the suffix.
TEST(ChartTitle, FromTheThermometerLabel) {
  EXPECT_EQ(ChartModel::titleFor(""), "Ostrela Temperature Plot");
  EXPECT_EQ(ChartModel::titleFor(" Cellar "), "Cellar Temperature Plot");
  EXPECT_EQ(ChartModel::titleFor("   "), " Temperature Plot");
}

}  // namespace
