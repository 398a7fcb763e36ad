/*
 * Holds the chart's buffer of text records, a parallel deque of the same records read once, and
 * the rows derived from them for the widget. activate arms a scale reset and sizes the rows.
 * addPoint either refills the whole buffer with placeholder records, which it does on the first
 * point after load, deactivate or an inactive call, or appends one record and drops the oldest.
 * Either path then calls RedrawChart, which updates the rows incrementally or in full and widens
 * the axis bounds. The unit tracking converts those bounds when the plotted unit flips between
 * calls.
 */
#include "chart/ChartModel.h"

#include <QLocale>
#include <algorithm>

#include "converter/EntryValidation.h"
#include "shared/Formatting.h"
#include "shared/LeadingNumber.h"
#include "shared/TemperatureUnits.h"

namespace {

const QString Placeholder = QStringLiteral("*");

int rowsFor(bool shortPeriod) { return shortPeriod ? ChartModel::ShortRows : ChartModel::LongRows; }

}  // namespace

int thinnedLabelStep(int rows, int room) {
  if (rows <= room) return 1;
  // With room for one label or none, the step equals the row count, so only the newest row is
  // picked.
  if (room <= 1) return qMax(1, rows);
  // The smallest step that fits every picked row into the room.
  return (rows - 1 + room - 2) / (room - 1);
}

std::vector<int> thinnedLabelRows(int rows, int room) {
  std::vector<int> picked;
  if (rows <= 0) return picked;
  const int step = thinnedLabelStep(rows, room);
  // Counting down from the newest row and inserting at the front leaves the list ascending and
  // always ending at rows - 1.
  for (int row = rows - 1; row >= 0; row -= step) picked.insert(picked.begin(), row);
  return picked;
}

QString ChartModel::defaultTitle() { return QStringLiteral("Ostrela Temperature Plot"); }
QString ChartModel::celsiusTitle() { return QStringLiteral("Temp \u00B0C"); }
QString ChartModel::fahrenheitTitle() { return QStringLiteral("Temp \u00B0F"); }

QString ChartModel::titleFor(const QString& label) {
  // Only an empty label counts as none; blanks give " Temperature Plot".
  return label.isEmpty() ? defaultTitle() : label.trimmed() + QStringLiteral(" Temperature Plot");
}

QString ChartModel::boundText(double value, int decimals) {
  // "#.0" has one decimal position; in "#.01", "#.001" and "#.0001" the last
  // 1 is printed as it stands, so they have one position fewer than places.
  const int positions = decimals <= 1 ? 1 : decimals - 1;
  // With 3 decimals, 21.456 is printed to 2 positions as "21.46" and becomes "21.461" below.
  QString text = fmt::fixed(value, positions);
  text.replace(QLocale().decimalPoint(), QStringLiteral("."));
  // "#" prints no integer digit for a value below 1.
  if (text.startsWith(QLatin1String("0.")))
    text.remove(0, 1);
  else if (text.startsWith(QLatin1String("-0.")))
    text.remove(1, 1);
  if (decimals >= 2) text += u'1';
  return text;
}

double ChartModel::roundBound(double value, QStringView decimalsText) {
  const auto places = converter::decimalPlacesFromText(decimalsText);
  if (!places) return value;
  return leadingNumber(boundText(value, *places));
}

QString ChartModel::pairText(const MainPanelValues& main) {
  // Records always hold the Celsius text first, so with Fahrenheit input the to-text leads.
  return main.fahrenheit ? main.toText + u'@' + main.fromText : main.fromText + u'@' + main.toText;
}

ChartModel::ReadRecord ChartModel::readRecord(const QString& record) {
  // Texts are written with the locale's decimal separator; reading them with
  // "." alone would plot 20,5 as 20.
  const QLocale locale;
  const qsizetype comma = record.indexOf(u',');
  const qsizetype at = record.indexOf(u'@');
  ReadRecord read;
  read.label = comma < 0 ? record : record.left(comma);
  const QStringView fahrenheit = at < 0 ? QStringView() : QStringView(record).mid(at + 1);
  const QStringView celsius =
      comma < 0 ? QStringView() : QStringView(record).mid(comma + 1, at > comma ? at - comma - 1 : -1);
  read.celsius = leadingNumber(celsius, locale);
  read.fahrenheit = leadingNumber(fahrenheit, locale);
  return read;
}

void ChartModel::fill(int count, const QString& record) {
  List1_.clear();
  List1_.reserve(count);
  for (int i = 0; i < count; ++i) List1_.append(record);
  // Every slot shares one parsed copy, so the record is read once.
  read_.assign(size_t(count), readRecord(record));
  rowsStale_ = true;
}

void ChartModel::load(const MainPanelValues& main) {
  ChartRows_.assign(ShortRows, ChartRow{});
  fill(ShortRows, QStringLiteral("*,0@0"));
  RedrawChart(main);
  // The flat picture stays drawn, but the buffer empties and the refill flag makes the next point
  // fill it.
  List1_.clear();
  read_.clear();
  rowsStale_ = true;
  RefillPending_ = true;
}

bool ChartModel::addPoint(bool active, bool shortPeriod, const MainPanelValues& main, const QTime& now) {
  if (!active) {
    List1_.clear();
    read_.clear();
    rowsStale_ = true;
    RefillPending_ = true;
    return false;
  }
  const QString pair = pairText(main);
  LastPointTime_ = now;
  if (RefillPending_) {
    RefillPending_ = false;
    // Every slot takes the "*" label and the current pair, 60 or 1000 of them by period.
    fill(rowsFor(shortPeriod), Placeholder + u',' + pair);
  } else {
    List1_.append(fmt::timeStamp(now) + u',' + pair);
    read_.push_back(readRecord(List1_.back()));
    // Appending before dropping keeps the buffer at a fixed length, and read_ moves in step with
    // it.
    List1_.removeFirst();
    read_.pop_front();
    ++enteredSinceRedraw_;
  }
  RedrawChart(main);
  return true;
}

void ChartModel::activate(bool shortPeriod, bool fahrenheit) {
  ScaleResetPending_ = true;
  valueAxisTitle_ = fahrenheit ? fahrenheitTitle() : celsiusTitle();
  ChartRows_.assign(size_t(rowsFor(shortPeriod)), ChartRow{});
  rowsStale_ = true;
}

void ChartModel::deactivate() {
  ScaleResetPending_ = false;
  UnitCallCount_ = 0;
  RefillPending_ = true;
}

void ChartModel::updateRows(bool fahrenheit) {
  const size_t count = read_.size();
  // A full rebuild also happens when as many records entered as there are rows, since a shift
  // would replace them all anyway.
  if (rowsStale_ || fahrenheit != rowsFahrenheit_ || ChartRows_.size() != count ||
      size_t(enteredSinceRedraw_) >= count) {
    ChartRows_.resize(count);
    for (size_t i = 0; i < count; ++i) ChartRows_[i] = rowOf(read_[i], fahrenheit);
    rowChange_ = RowChange::Rebuilt;
  } else {
    for (size_t i = count - size_t(enteredSinceRedraw_); i < count; ++i) {
      ChartRows_.pop_front();
      ChartRows_.push_back(rowOf(read_[i], fahrenheit));
    }
    // Several shifted records are still reported as Rebuilt, because Shifted promises exactly one.
    rowChange_ = enteredSinceRedraw_ == 1 ? RowChange::Shifted : RowChange::Rebuilt;
  }
  rowsFahrenheit_ = fahrenheit;
  rowsStale_ = false;
  enteredSinceRedraw_ = 0;
}

void ChartModel::RedrawChart(const MainPanelValues& main) {
  updateRows(main.fahrenheit);

  const QLocale locale;
  const double R = leadingNumber(main.fromText, locale);
  if (ScaleResetPending_) {
    ScaleResetPending_ = false;
    // On a reset the bounds start one unit either side of the latest reading, in the current unit.
    AxisMax_ = R + 1;
    AxisMin_ = R - 1;
    UnitTChangeTrak(main.fahrenheit);
    PreviousUnit_ = CurrentUnit_;
  } else {
    UnitTChangeTrak(main.fahrenheit);
    // The bounds are converted before the comparison, so R is compared with bounds in its own
    // unit.
    ConvertAxisUnits();
    if (R > AxisMax_) AxisMax_ = R + 1;
    if (R < AxisMin_) AxisMin_ = R - 1;
  }
  // Both bounds are set from the printed form, so with decimals "2" a bound of 21.46 passes
  // through the text "21.51".
  AxisMax_ = roundBound(AxisMax_, main.decimalsText);
  AxisMin_ = roundBound(AxisMin_, main.decimalsText);
}

void ChartModel::UnitTChangeTrak(bool fahrenheit) {
  ++UnitCallCount_;
  CurrentUnit_ = fahrenheit;
  // The first call after deactivate records the unit as the previous one; later calls hold the
  // counter at 2 instead of letting it grow.
  if (UnitCallCount_ == 1)
    PreviousUnit_ = CurrentUnit_;
  else
    UnitCallCount_ = 2;
}

void ChartModel::ConvertAxisUnits() {
  // The bounds and the axis title change together, and only when the unit differs from the last
  // call.
  if (CurrentUnit_ == PreviousUnit_) return;
  if (!CurrentUnit_) {
    AxisMax_ = units::fahrenheitToCelsius(AxisMax_);
    AxisMin_ = units::fahrenheitToCelsius(AxisMin_);
    valueAxisTitle_ = celsiusTitle();
  } else {
    AxisMax_ = units::celsiusToFahrenheit(AxisMax_);
    AxisMin_ = units::celsiusToFahrenheit(AxisMin_);
    valueAxisTitle_ = fahrenheitTitle();
  }
  PreviousUnit_ = CurrentUnit_;
}
