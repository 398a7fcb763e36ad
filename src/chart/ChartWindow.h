#pragma once

#include <QString>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;
class ChartHost;
class Clock;
class UserMessages;

// The chart window as the application object drives it; the window itself
// (Qt Charts) lives in the chart module.
class ChartWindow {
 public:
  virtual ~ChartWindow() = default;
  // The chart set-up of the program start; the window stays hidden.
  virtual void load() = 0;
  // Program end: the window closes for good.
  virtual void unload() = 0;
  // Add a point: the main panel's latest reading enters the chart.
  virtual void Command1() = 0;
  virtual void setChartTitle(const QString& title) = 0;
  // "Temperature Plot": shown, raised, with the focus on Activate.
  virtual void showChart() = 0;
  virtual QWidget* widget() = 0;
};

// Makes the chart window; empty where the program has no chart.
using ChartFactory = std::function<std::unique_ptr<ChartWindow>(
    ChartHost& host, UserMessages& messages, const Clock& clock, const QString& chartsDir)>;

// What the chart module offers.
class ChartModule {
 public:
  virtual ~ChartModule() = default;
  virtual std::unique_ptr<ChartWindow> createChart(ChartHost& host, UserMessages& messages,
                                                   const Clock& clock, const QString& chartsDir) = 0;
};

#define OstrelaChartModule_iid "io.github.ostrela.ChartModule/1"
Q_DECLARE_INTERFACE(ChartModule, OstrelaChartModule_iid)
