#pragma once
// ServiceViews: what the service shows of the monitoring core: journal lines.

#include <QString>
#include <functional>

#include "monitor/AlarmRules.h"
#include "monitor/MonitorViews.h"

// The alert box and the panels of a program without a screen: an alert is a
// line when it is raised and one when it ends; notices are lines on standard
// error. Readings reach the journal through the publisher.
class ServiceViews final : public MonitorViews, public AlarmActions {
 public:
  // Called when the alarm's rules end the program (a stop requested during an alert).
  // Every line begins with `prefix`.
  // `alerted` hears of each alert raised (true) and ended (false).
  ServiceViews(QString prefix, std::function<void()> unload, std::function<void(bool raised)> alerted = {})
      : prefix_(std::move(prefix)), unload_(std::move(unload)), alerted_(std::move(alerted)) {}

  // MonitorViews
  void showStatus(const QString&) override {}
  void showReading(const Reading&) override {}
  void addChartPoint(const std::optional<Reading>&) override {}
  void showTaskBarCaption(const QString&) override {}
  void notify(const QString& title, const QString& text) override;

  // AlarmActions
  void setAlertText(const QString& text) override { alertText_ = text; }
  void setAlertStamp(const QString&) override {}
  void setAlertCaption(const QString&) override {}
  bool showAlert() override;
  const QString& alertText() const { return alertText_; }
  void hideAlert() override;
  void makeAlertNormal() override {}
  void startFlashing() override {}
  void stopFlashing() override {}
  void startSound() override {}
  void stopSound() override {}
  void unloadProgram() override { unload_(); }
  void unloadAlertBox() override {}

 private:
  QString prefix_;
  std::function<void()> unload_;
  std::function<void(bool)> alerted_;
  QString alertText_;
  bool alertShown_ = false;
};
