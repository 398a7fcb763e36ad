// The chart window with Qt Charts, loaded the first time the chart is needed.
#include <QObject>

#include "chart/ChartWindow.h"
#include "chart/QtChartWindow.h"

class ChartPlugin : public QObject, public ChartModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID OstrelaChartModule_iid)
  Q_INTERFACES(ChartModule)

 public:
  std::unique_ptr<ChartWindow> createChart(ChartHost& host, UserMessages& messages, const Clock& clock,
                                           const QString& chartsDir) override {
    return std::make_unique<QtChartWindow>(host, messages, clock, chartsDir);
  }
};

#include "ChartPlugin.moc"
