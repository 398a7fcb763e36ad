#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <vector>

#include "chart/ChartModel.h"
#include "chart/ChartWindow.h"

class QChart;
class QChartView;
class QCategoryAxis;
class QGraphicsSimpleTextItem;
class QValueAxis;
class QMimeData;
class ChartHost;
class ChartLine;
class Clock;
class UserMessages;

// The temperature chart window: a line chart of the recent readings, the
// "Activate" switch, the period, the colour scheme and saving the picture.
// The rules live in ChartModel; this panel hands their results to the chart.
class QtChartWindow : public QWidget, public ChartWindow {
  Q_OBJECT

 public:
  QtChartWindow(ChartHost& host, UserMessages& messages, const Clock& clock, QString chartsDir,
           QWidget* parent = nullptr);
  ~QtChartWindow() override;

  // The chart set-up at program start; the window stays hidden.
  void load() override;
  // Program end: the window closes for good, and the clipboard is emptied
  // while it still holds the picture this window put there.
  void unload() override;

  // Add a point: the main panel's latest reading enters the chart.
  void Command1() override;
  void ChkActivate_Click();
  void Check1_Click();
  void CmdGraph_Click();  // Save Chart

  // The chart title, set when the settings panel closes.
  void setChartTitle(const QString& title) override;
  void showChart() override;
  QWidget* widget() override { return this; }
  const QString& chartTitle() const { return chartTitle_; }

  const ChartModel& model() const { return model_; }
  QChart* chart() const { return chart_; }
  // The line of values: its points (row, value) and its pen.
  ChartLine* line() const { return line_; }
  QCategoryAxis* timeAxis() const { return axisX_; }
  QValueAxis* valueAxis() const { return axisY_; }
  // The time labels under the plot, oldest first, and the rows they stand at.
  QStringList timeLabelTexts() const;
  const std::vector<int>& timeLabelRows() const { return labelRows_; }
  // Where the label of `row` is centred, in the chart's coordinates.
  qreal timeLabelCentre(int index) const;

  QChartView* MSChart1;
  QCheckBox* ChkActivate;
  QGroupBox* PeriodFrame;
  QRadioButton* OpShort;
  QRadioButton* OpLong;
  QCheckBox* Check1;
  QPushButton* CmdGraph;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void setUpChart();
  void applyScheme(bool black);
  void showModel();
  void layoutTimeAxis();
  void writeTimeLabels();
  void shiftTimeLabels();
  QGraphicsSimpleTextItem* newTimeLabel();
  int timeLabelRoom() const;
  MainPanelValues mainValues() const;

  ChartHost& host_;
  UserMessages& messages_;
  const Clock& clock_;
  QString chartsDir_;
  ChartModel model_;
  QChart* chart_ = nullptr;
  ChartLine* line_ = nullptr;
  QCategoryAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  QPointer<QMimeData> clipboardPicture_;
  QString chartTitle_;
  std::vector<int> labelRows_;  // the rows that carry a time label
  int labelStep_ = 1;           // rows from one label to the next
  std::vector<QGraphicsSimpleTextItem*> timeLabels_;
  QBrush timeLabelBrush_{Qt::black};
  int labelWidth_ = 0;  // the widest time label
  int labelRoom_ = 0;   // how many time labels the plot's width holds
  bool unloading_ = false;
};
