#pragma once

#include <QString>

// What the monitoring settings panel sets on the other panels. The
// application object implements it.
class MonitorHost {
 public:
  virtual ~MonitorHost() = default;
  virtual void setTitleLabel(const QString& text) = 0;  // the title over the thermometer
  // The chart window's title, set as the settings take effect.
  virtual void setChartTitle(const QString& /*title*/) {}
};
