#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>
#include <cstdint>
#include <deque>
#include <vector>

// What the chart reads on the main panel at each point.
struct MainPanelValues {
  bool fahrenheit = false;  // Option1: the converter's input, and so the plot, is in °F
  QString fromText;         // Text1, the latest reading in the plot unit
  QString toText;           // Text2, the same in the other unit
  QString decimalsText;     // Combo1's text as shown
};

// One row of the chart's data table: the time label and the value.
struct ChartRow {
  QString label;
  double value = 0.0;
};

// Which rows get a label on the time axis when only `room` labels fit: an
// even spacing that ends at the newest row, so labels never crowd each other.
std::vector<int> thinnedLabelRows(int rows, int room);
// The spacing of those rows.
int thinnedLabelStep(int rows, int room);

// The rules of the temperature chart, without the chart itself: the point
// buffer of text records ("label,celsius@fahrenheit"), the axis bounds that
// only ever widen, and the unit tracking that converts them when the main
// panel switches unit. The panel hands the resulting rows, bounds and axis
// title to the chart widget.
//
// Each record is read once, when it enters; a new point then only adds a row
// at the end and drops the oldest. All rows are built afresh only when the
// plot starts over or its unit changes.
class ChartModel {
 public:
  // How the rows changed at the latest redraw.
  enum class RowChange {
    Rebuilt,  // every row may differ
    Shifted,  // the oldest row left and one new row entered at the end
  };

  static constexpr int ShortRows = 60;
  static constexpr int LongRows = 1000;

  static QString defaultTitle();     // "Ostrela Temperature Plot"
  static QString celsiusTitle();     // "Temp °C"
  static QString fahrenheitTitle();  // "Temp °F"
  // The chart title for a thermometer label, as set when the settings panel closes.
  static QString titleFor(const QString& label);

  // The bound as the number pattern for these decimals prints it ("#.0",
  // "#.01", "#.001", "#.0001": the 1 is literal), always with "." as the point.
  static QString boundText(double value, int decimals);
  // The bound after formatting by the decimals text and reading it back; any
  // text other than "1" to "4" leaves it as it is.
  static double roundBound(double value, QStringView decimalsText);
  // "celsius@fahrenheit" from the main panel's two texts.
  static QString pairText(const MainPanelValues& main);

  // The initial flat picture drawn at load; afterwards the buffer is empty and
  // the next point refills it.
  void load(const MainPanelValues& main);

  // Add a point. Returns true when the chart is to be redrawn; while plotting
  // is off the buffer is emptied and the chart keeps its last picture.
  bool addPoint(bool active, bool shortPeriod, const MainPanelValues& main, const QTime& now);

  // "Activate" ticked: the next point starts a new plot over the chosen period.
  void activate(bool shortPeriod, bool fahrenheit);
  // "Activate" unticked: plotting freezes.
  void deactivate();

  void RedrawChart(const MainPanelValues& main);
  void UnitTChangeTrak(bool fahrenheit);

  const QStringList& buffer() const { return List1_; }
  const std::deque<ChartRow>& rows() const { return ChartRows_; }
  RowChange rowChange() const { return rowChange_; }
  double axisMax() const { return AxisMax_; }
  double axisMin() const { return AxisMin_; }
  const QString& valueAxisTitle() const { return valueAxisTitle_; }
  bool refillPending() const { return RefillPending_; }
  bool scaleResetPending() const { return ScaleResetPending_; }
  int16_t unitCallCount() const { return UnitCallCount_; }
  bool currentUnit() const { return CurrentUnit_; }
  bool previousUnit() const { return PreviousUnit_; }
  QTime lastPointTime() const { return LastPointTime_; }

 private:
  // A record as read: the label and both values.
  struct ReadRecord {
    QString label;
    double celsius = 0.0;
    double fahrenheit = 0.0;
  };
  static ReadRecord readRecord(const QString& record);
  static ChartRow rowOf(const ReadRecord& read, bool fahrenheit) {
    return {read.label, fahrenheit ? read.fahrenheit : read.celsius};
  }

  void ConvertAxisUnits();
  void fill(int count, const QString& record);
  void updateRows(bool fahrenheit);

  QStringList List1_;
  std::deque<ReadRecord> read_;  // List1_, record by record
  std::deque<ChartRow> ChartRows_;
  bool rowsFahrenheit_ = false;  // the unit of the values in ChartRows_
  bool rowsStale_ = true;        // ChartRows_ no longer follows the buffer
  int enteredSinceRedraw_ = 0;   // records added at the end since the rows were last updated
  RowChange rowChange_ = RowChange::Rebuilt;
  bool RefillPending_ = false;
  bool ScaleResetPending_ = false;
  double AxisMax_ = 0.0;
  double AxisMin_ = 0.0;
  int16_t UnitCallCount_ = 0;
  bool CurrentUnit_ = false;  // true: Fahrenheit
  bool PreviousUnit_ = false;
  QTime LastPointTime_;
  QString valueAxisTitle_ = QStringLiteral("Temp");
};
