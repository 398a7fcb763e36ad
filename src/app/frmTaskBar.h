#pragma once

#include <QString>
#include <QWidget>

// The window that stands in for the minimised main panel in the task bar
// while monitoring runs: only its task-bar entry is meant to be seen, and
// its title shows the reading.
class frmTaskBar final : public QWidget {
  Q_OBJECT

 public:
  explicit frmTaskBar(QWidget* parent = nullptr);

  // Icon, minimised, and far off the screen.
  void load();
  // Shows it minimised, so that only its task-bar entry appears.
  void showInTaskBar();

 signals:
  // The user restored it from its task-bar entry.
  void restored();

 protected:
  void changeEvent(QEvent* event) override;
};

// The task-bar title for a reading: the value as shown, the degree sign and
// its unit, then the monitoring title after one space when there is one
// ("72.5°F Kitchen").
QString taskBarCaption(const QString& value, bool fahrenheit, const QString& title);
