#pragma once
// ServiceViews: what the service shows of the monitoring cycle: journal lines.

#include <QString>

#include "monitor/MonitorViews.h"

// The panels of a program without a screen: notices are lines on standard
// error. Readings reach the journal through the publisher.
class ServiceViews final : public MonitorViews {
 public:
  // Every line begins with `prefix`.
  explicit ServiceViews(QString prefix) : prefix_(std::move(prefix)) {}

  void showStatus(const QString&) override {}
  void showReading(const Reading&) override {}
  void addChartPoint(const std::optional<Reading>&) override {}
  void showTaskBarCaption(const QString&) override {}
  void notify(const QString& title, const QString& text) override;

 private:
  QString prefix_;
};
