#pragma once
// MonitorViews: what the monitoring cycle shows, and where.

#include <QString>
#include <optional>

#include "monitor/Reading.h"

// What the monitoring cycle shows: the desktop's panels or the service's journal.
class MonitorViews {
 public:
  virtual ~MonitorViews() = default;
  virtual void showStatus(const QString& status) = 0;
  // A good reading for the converter: both values as shown, and the thermometer.
  virtual void showReading(const Reading& reading) = 0;
  // A failed read, shown as the previous reading kept: the converter is left as it is.
  virtual void keepReading() {}
  // The reading shown last, again after a failed read; nothing before the first.
  virtual void addChartPoint(const std::optional<Reading>& reading) = 0;
  // Called while the main panel is minimised.
  virtual void showTaskBarCaption(const QString& caption) = 0;
  // What the converter shows while no reading has been: its texts only, no
  // temperature (a failed first read logs and sends them as they stand).
  virtual Reading converterShows() const { return {}; }
  // A notice that does not hold the cycle up.
  virtual void notify(const QString& title, const QString& text) = 0;
};
