/*
 * Tests for the chart window built on Qt Charts, driven through FakeHost, which stands in for the
 * panels it reads. The fixture constructs the window with a Charts folder in a temporary directory
 * and loads it. reading() sets the host's texts, advances the clock by one second and calls
 * Command1 to take one point. The cases cover layout and colours, the activate and period
 * controls, thinned time labels, how the custom line compares with a QLineSeries drawn on the same
 * axes, saving to a file and the clipboard, and unloading.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineSeries>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <functional>

#include "chart/ChartHost.h"
#include "chart/ChartLine.h"
#include "chart/QtChartWindow.h"
#include "support/FakeClock.h"
#include "support/RecordingMessages.h"

namespace {

// The main panel and the settings panel, as far as the chart reads them.
struct FakeHost : ChartHost {
  bool fahrenheit = false;
  QString from = "0";
  // A blank "to" text is the default; the fixture overwrites both texts for every reading.
  QString to = " ";
  QString decimals = "1";
  QString label;
  bool mainFahrenheitInput() const override { return fahrenheit; }
  QString mainFromText() const override { return from; }
  QString mainToText() const override { return to; }
  QString mainDecimalsText() const override { return decimals; }
  QString thermometerTitle() const override { return label; }
};

class GraphFixture : public ::testing::Test {
 protected:
  GraphFixture() : graph(host, messages, clock, dir.filePath("Charts")) {
    QDir().mkpath(dir.filePath("Charts"));
    graph.load();
  }

  void reading(const char* celsius, const char* fahrenheit) {
    host.from = celsius;
    host.to = fahrenheit;
    clock.advanceMs(1000);
    // Each reading is taken one second after the previous one on the fake clock.
    graph.Command1();
  }

  QList<qreal> plotted() const {
    QList<qreal> ys;
    for (const QPointF& p : graph.line()->points()) ys.append(p.y());
    return ys;
  }

  QStringList savedCharts() const { return QDir(dir.filePath("Charts")).entryList(QDir::Files); }

  QTemporaryDir dir;
  FakeHost host;
  RecordingMessages messages;
  FakeClock clock;
  QtChartWindow graph;
};

TEST_F(GraphFixture, LoadSetsUpAWhiteChartWithAThickRedLineAndAFlatPicture) {
  EXPECT_FALSE(graph.isVisible());
  EXPECT_EQ(graph.windowTitle(), "Ostrela Chart");
  QChart* chart = graph.chart();
  EXPECT_EQ(chart->title(), "Ostrela Temperature Plot");
  EXPECT_TRUE(chart->titleFont().bold());
  EXPECT_EQ(chart->titleFont().pointSize(), 12);
  EXPECT_EQ(chart->backgroundBrush().color(), QColor(Qt::white));
  EXPECT_EQ(graph.line()->pen().color(), QColor(255, 0, 0));
  EXPECT_GE(graph.line()->pen().widthF(), 2.0);
  EXPECT_EQ(graph.timeAxis()->titleText(), "Time");
  EXPECT_EQ(graph.timeAxis()->labelsFont().pointSize(), 10);
  EXPECT_EQ(graph.valueAxis()->titleText(), "Temp");
  for (QAbstractAxis* axis : chart->axes()) EXPECT_FALSE(axis->isGridLineVisible());

  // Before any point, the line holds 60 points at 0, yet the value axis still has a range of
  // non-zero width.
  EXPECT_EQ(plotted(), QList<qreal>(60, 0.0));
  EXPECT_LT(graph.valueAxis()->min(), graph.valueAxis()->max());
  EXPECT_FALSE(graph.ChkActivate->isChecked());
  EXPECT_FALSE(graph.Check1->isChecked());
  EXPECT_TRUE(graph.OpShort->isChecked());
  EXPECT_TRUE(graph.OpShort->isEnabled());
}

TEST_F(GraphFixture, TheLabelInTheTitleIsShownAsTyped) {
  graph.setChartTitle("<b>Lab</b> & Co Temperature Plot");
  EXPECT_EQ(graph.chartTitle(), "<b>Lab</b> & Co Temperature Plot");
  // The title text is escaped before it reaches the chart, so the label shows as typed instead of
  // as markup.
  EXPECT_EQ(graph.chart()->title(), "&lt;b&gt;Lab&lt;/b&gt; &amp; Co Temperature Plot");
}

TEST_F(GraphFixture, ControlsAreNamedForAssistiveTechnology) {
  for (const char* name :
       {"MSChart1", "ChkActivate", "PeriodFrame", "OpShort", "OpLong", "Check1", "CmdGraph"}) {
    auto* w = graph.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << name;
  }
  EXPECT_EQ(graph.CmdGraph->text(), "Save Chart");
  EXPECT_EQ(graph.OpLong->text(), "Long Period");
}

TEST_F(GraphFixture, ActivatedPointsReachTheChartAndThePeriodIsLocked) {
  graph.ChkActivate->setChecked(true);
  // While plotting is active, neither period option can be changed.
  EXPECT_FALSE(graph.OpShort->isEnabled());
  EXPECT_FALSE(graph.OpLong->isEnabled());
  EXPECT_EQ(graph.valueAxis()->titleText(), "Temp \u00B0C");

  reading("20.5", "68.9");
  EXPECT_EQ(plotted(), QList<qreal>(60, 20.5));
  EXPECT_DOUBLE_EQ(graph.valueAxis()->min(), 19.5);
  EXPECT_DOUBLE_EQ(graph.valueAxis()->max(), 21.5);
  reading("22.0", "71.6");
  EXPECT_EQ(plotted().last(), 22.0);
  EXPECT_DOUBLE_EQ(graph.valueAxis()->max(), 23.0);

  graph.ChkActivate->setChecked(false);
  EXPECT_TRUE(graph.OpLong->isEnabled());
  reading("30.0", "86.0");
  // Unticking freezes the line: a later reading leaves the last point at 22.0.
  EXPECT_EQ(plotted().last(), 22.0);  // frozen
}

TEST_F(GraphFixture, TheTimeLabelsAreEvenlySpacedAndMoveLeftWithTheirPoints) {
  graph.show();
  graph.OpLong->setChecked(true);
  graph.ChkActivate->setChecked(true);
  reading("20.5", "68.9");
  // A fresh plot: a few labels, evenly spaced, the last at the newest row.
  ASSERT_EQ(graph.line()->count(), 1000);
  std::vector<int> rows = graph.timeLabelRows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_LE(rows.size(), 20u);
  EXPECT_EQ(rows.back(), 999);
  const int step = rows[1] - rows[0];
  const QRectF plot = graph.chart()->plotArea();
  // The newest label is centred on the right edge of the plot area, within a pixel.
  EXPECT_NEAR(graph.timeLabelCentre(int(rows.size()) - 1), plot.right(), 1.0);

  // Each point moves every label one row to the left, its text with it; a new
  // time enters at the right edge once a whole step has gone by.
  const size_t count = rows.size();
  for (int i = 1; i <= step; ++i) reading("21.0", "69.8");
  rows = graph.timeLabelRows();
  EXPECT_EQ(rows.back(), 999);
  // The first reading came at 12:00:01 and each later one a second after, so after step more
  // readings the newest label reads step + 1 seconds past noon. The label before it is "*",
  // because that row is still the first point, which carries the refill label.
  EXPECT_EQ(graph.timeLabelTexts().last(), QTime(12, 0, 0).addSecs(step + 1).toString("hh:mm:ss"));
  EXPECT_EQ(graph.timeLabelTexts()[qsizetype(rows.size()) - 2], "*");
  EXPECT_LE(rows.size(), count);
  for (size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i + 1] - rows[i], step);
  EXPECT_GE(rows.front(), 0);
  for (int i = 0; i + 1 < int(rows.size()); ++i) {
    EXPECT_LT(graph.timeLabelCentre(i), graph.timeLabelCentre(i + 1));
    EXPECT_GE(graph.timeLabelCentre(i), plot.left() - 1.0);
  }
}

TEST_F(GraphFixture, APlotBuiltPointByPointShowsWhatAFreshBuildOfItsRecordsShows) {
  graph.show();
  graph.ChkActivate->setChecked(true);
  reading("20.5", "68.9");
  // More points than the period holds, with the unit switched half-way.
  for (int i = 1; i <= 90; ++i) {
    if (i == 45) host.fahrenheit = true;
    const double c = 20.5 + (i % 7) * 0.3 - (i % 3) * 0.5;
    const QString celsius = QString::number(c, 'f', 1);
    const QString fahrenheit = QString::number(9.0 / 5.0 * c + 32.0, 'f', 1);
    host.from = host.fahrenheit ? fahrenheit : celsius;
    host.to = host.fahrenheit ? celsius : fahrenheit;
    clock.advanceMs(1000);
    graph.Command1();

    // Read every stored record afresh, as a full redraw would.
    const QStringList records = graph.model().buffer();
    ASSERT_EQ(graph.line()->count(), records.size());
    QStringList rowLabels;
    for (qsizetype k = 0; k < records.size(); ++k) {
      const QString& record = records[k];
      const QString number =
          host.fahrenheit ? record.section(u'@', 1) : record.section(u',', 1).section(u'@', 0, 0);
      ASSERT_EQ(graph.line()->at(int(k)), QPointF(qreal(k), number.toDouble()))
          << "point " << k << " after " << i;
      rowLabels.append(record.section(u',', 0, 0));
    }
    QStringList expectedLabels;
    // The shown labels must be the record labels at exactly the rows that timeLabelRows() reports.
    for (int row : graph.timeLabelRows()) expectedLabels.append(rowLabels[row]);
    ASSERT_EQ(graph.timeLabelTexts(), expectedLabels) << "after " << i;
  }
  EXPECT_FALSE(graph.timeLabelTexts().isEmpty());
}

// The view as it is on screen, after the chart has laid itself out.
QImage rendered(const QtChartWindow& graph) {
  // Posted events are flushed first so that the grab shows the chart after its pending layout.
  QCoreApplication::sendPostedEvents();
  return graph.MSChart1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The same chart with Qt Charts' own series of the line's points, on the same
// axes and with the same pen, in place of the line.
QImage renderedAsSeries(const QtChartWindow& graph) {
  // The series is added only for this picture: the line is hidden while it renders and shown again
  // afterwards. removeSeries gives ownership back, which is why the series is then deleted here.
  auto* series = new QLineSeries;
  series->replace(graph.line()->points());
  series->setPen(graph.line()->pen());
  graph.chart()->addSeries(series);
  series->attachAxis(graph.timeAxis());
  series->attachAxis(graph.valueAxis());
  graph.line()->hide();
  const QImage image = rendered(graph);
  graph.line()->show();
  graph.chart()->removeSeries(series);
  delete series;
  return image;
}

// Pixels whose colour differs by more than a trace of antialiasing.
int differingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      // A pixel counts as different when the sum of its red, green and blue differences exceeds
      // 24.
      if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) > 24) ++count;
    }
  return count;
}

int pixelsOf(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

// The steps run in order on one window, each building on the state the one before left. After each
// step, the line must be drawn with more than 100 pixels in its own colour and must not differ
// from the reference series anywhere.
TEST_F(GraphFixture, TheDrawnLineLooksLikeQtChartsSeriesOfTheSamePoints) {
  graph.show();
  graph.ChkActivate->setChecked(true);
  auto wave = [this](int from, int count, double base) {
    for (int i = from; i < from + count; ++i) {
      const double c = base + (i % 5) * 0.4 - (i % 3) * 0.3;
      reading(QByteArray::number(c, 'f', 1).constData(),
              QByteArray::number(9.0 / 5.0 * c + 32.0, 'f', 1).constData());
    }
  };
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"a fresh flat plot", [&] { reading("20.5", "68.9"); }},
      {"points shifted in within the range", [&] { wave(0, 25, 20.5); }},
      {"a point that widens the range", [&] { reading("26.0", "78.8"); }},
      {"more points after the range changed", [&] { wave(25, 40, 21.0); }},
      {"a wider and lower window", [&] { graph.resize(900, 380); }},
      {"points after the resize", [&] { wave(65, 10, 19.0); }},
      {"a refill in the other unit",
       [&] {
         host.fahrenheit = true;
         reading("70.0", "21.1");
       }},
      {"the black scheme", [&] { graph.Check1->setChecked(true); }},
  };
  for (const auto& step : steps) {
    step.change();
    const QImage ours = rendered(graph);
    const QImage reference = renderedAsSeries(graph);
    ASSERT_EQ(ours.size(), reference.size()) << step.what;
    EXPECT_GT(pixelsOf(ours, graph.line()->pen().color()), 100) << step.what;
    EXPECT_LE(differingPixels(ours, reference), 0) << step.what;
  }
}

TEST_F(GraphFixture, TheLineSpansThePlotAreaBetweenTheAxisBoundsAndFollowsIt) {
  graph.show();
  graph.ChkActivate->setChecked(true);
  // The readings 21.5 and 19.5 sit exactly on the bounds, so row 58 must touch the top of the plot
  // area, row 59 the bottom, and the refill rows at 20.5 the centre.
  reading("20.5", "68.9");  // the value axis runs from 19.5 to 21.5
  reading("21.5", "70.7");
  reading("19.5", "67.1");
  ASSERT_DOUBLE_EQ(graph.valueAxis()->max(), 21.5);
  ASSERT_DOUBLE_EQ(graph.valueAxis()->min(), 19.5);

  for (const QSize size : {QSize(640, 460), QSize(1000, 300), QSize(420, 600)}) {
    graph.resize(size);
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    QCoreApplication::sendPostedEvents();
    const QRectF plot = graph.chart()->plotArea();
    const QPolygonF& screen = graph.line()->screenPoints();
    ASSERT_EQ(screen.size(), 60) << at;
    EXPECT_NEAR(screen.first().x(), plot.left(), 1e-6) << at;
    EXPECT_NEAR(screen.last().x(), plot.right(), 1e-6) << at;
    EXPECT_NEAR(screen[58].y(), plot.top(), 1e-6) << at;
    EXPECT_NEAR(screen[59].y(), plot.bottom(), 1e-6) << at;
    EXPECT_NEAR(screen[0].y(), plot.center().y(), 1e-6) << at;
    const QRectF bounds = graph.line()->boundingRect();
    EXPECT_TRUE(bounds.contains(plot)) << at;
    const qreal pen = graph.line()->pen().widthF();
    // The line's bounding rectangle covers the plot area and extends beyond it by at most the pen
    // width.
    EXPECT_TRUE(plot.adjusted(-pen, -pen, pen, pen).contains(bounds)) << at;
  }
}

TEST_F(GraphFixture, TheCloseBoxOnlyHidesAndPlottingGoesOn) {
  graph.show();
  graph.ChkActivate->setChecked(true);
  // Closing only hides the window: ticking survives, and points keep arriving.
  graph.close();
  EXPECT_FALSE(graph.isVisible());
  reading("20.5", "68.9");
  EXPECT_EQ(plotted(), QList<qreal>(60, 20.5));
  graph.show();
  EXPECT_TRUE(graph.isVisible());
  EXPECT_EQ(graph.ChkActivate->isChecked(), true);
}

TEST_F(GraphFixture, TheBlackSchemeAppliesToChartAndControls) {
  // Check1 switches the chart, its line and the controls to a black background with white text and
  // a green line; unticking restores white and red.
  graph.Check1->setChecked(true);
  EXPECT_EQ(graph.chart()->backgroundBrush().color(), QColor(Qt::black));
  EXPECT_EQ(graph.line()->pen().color(), QColor(0, 255, 0));
  EXPECT_EQ(graph.chart()->titleBrush().color(), QColor(Qt::white));
  EXPECT_EQ(graph.valueAxis()->labelsBrush().color(), QColor(Qt::white));
  EXPECT_EQ(graph.timeAxis()->titleBrush().color(), QColor(Qt::white));
  EXPECT_EQ(graph.ChkActivate->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(graph.OpLong->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(graph.palette().color(QPalette::Window), QColor(Qt::black));

  graph.Check1->setChecked(false);
  EXPECT_EQ(graph.chart()->backgroundBrush().color(), QColor(Qt::white));
  EXPECT_EQ(graph.line()->pen().color(), QColor(255, 0, 0));
  EXPECT_EQ(graph.PeriodFrame->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(GraphFixture, SaveWritesWhatIsOnScreenIntoTheChartsFolder) {
  graph.show();
  graph.Check1->setChecked(true);
  graph.ChkActivate->setChecked(true);
  reading("20.5", "68.9");
  host.label = " Cellar ";
  graph.CmdGraph_Click();
  // Both saves fall in the same second, so they share one name and the second replaces the first.
  // The label " Cellar " is trimmed in the name.
  graph.CmdGraph_Click();  // the same second: replaced
  ASSERT_EQ(savedCharts(), QStringList{"Cellar_3-4-04_120001_PM.bmp"});
  EXPECT_TRUE(messages.shown.isEmpty());

  const QImage saved(QDir(dir.filePath("Charts")).filePath(savedCharts().first()), "BMP");
  ASSERT_FALSE(saved.isNull());
  // The file is saved at device pixels, that is, the view's size times its pixel ratio, whereas
  // the clipboard image below has the view's plain size.
  EXPECT_EQ(saved.size(), graph.MSChart1->size() * graph.MSChart1->devicePixelRatio());
  EXPECT_EQ(saved.pixelColor(2, 2), QColor(Qt::black));
  EXPECT_EQ(saved.pixelColor(saved.width() - 3, saved.height() - 3), QColor(Qt::black));
  // The green line is in the picture.
  bool green = false;
  for (int y = 0; y < saved.height() && !green; ++y)
    for (int x = 0; x < saved.width() && !green; ++x) green = saved.pixelColor(x, y) == QColor(0, 255, 0);
  EXPECT_TRUE(green);
}

TEST_F(GraphFixture, AFailedSaveIsToldAndTheWindowCarriesOn) {
  host.label = "a/b";
  graph.CmdGraph_Click();
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].title, "Save Chart");
  // A slash in the label is expected to produce a message that names the file, and no subfolder is
  // created.
  EXPECT_TRUE(messages.shown[0].text.contains("a/b_3-4-04_120000_PM.bmp"));
  EXPECT_FALSE(QDir(dir.filePath("Charts/a")).exists());

  host.label.clear();
  QDir(dir.filePath("Charts")).removeRecursively();
  // With the Charts folder gone, the save is reported again. Once the folder is recreated, the
  // save succeeds under the default name and adds no message.
  graph.CmdGraph_Click();
  EXPECT_EQ(messages.shown.size(), 2);

  QDir().mkpath(dir.filePath("Charts"));
  graph.CmdGraph_Click();
  EXPECT_EQ(savedCharts(), QStringList{"OstrelaChart_3-4-04_120000_PM.bmp"});
  EXPECT_EQ(messages.shown.size(), 2);
}

TEST_F(GraphFixture, TheClipboardIsEmptiedAtUnloadOnlyWhileItHoldsOurPicture) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  graph.CmdGraph_Click();
  // A save also puts the picture on the clipboard.
  ASSERT_TRUE(clipboard->mimeData()->hasImage());
  EXPECT_EQ(qvariant_cast<QImage>(clipboard->mimeData()->imageData()).size(), graph.MSChart1->size());

  clipboard->setText("copied since");
  // Something else has been copied since the save, so unload must leave the clipboard alone.
  graph.unload();
  EXPECT_EQ(clipboard->text(), "copied since");
  EXPECT_FALSE(graph.isVisible());
}

TEST_F(GraphFixture, UnloadEmptiesTheClipboardOfTheSavedPicture) {
  graph.CmdGraph_Click();
  graph.unload();
  const QMimeData* left = QGuiApplication::clipboard()->mimeData();
  // Unload empties the clipboard of the saved picture, so either no data is left or it holds no
  // image.
  EXPECT_TRUE(left == nullptr || !left->hasImage());
}

}  // namespace
