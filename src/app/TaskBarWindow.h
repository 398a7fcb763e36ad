#pragma once

#include <QString>
#include <QWidget>

// The window that stands in for the minimised main panel in the task bar
// while monitoring runs: only its task-bar entry is meant to be seen, and
// its title shows the reading.
class TaskBarWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit TaskBarWindow(QWidget* parent = nullptr);

  // Icon, minimised, and far off the screen.
  void load();
  // Shows it minimised, so that only its task-bar entry appears.
  void showInTaskBar();
  // The window manager has held it iconic since it was shown, so a restore
  // now is the user's.
  bool settledInTaskBar() const { return heldIconic_; }

 signals:
  // The user restored it from its task-bar entry.
  void restored();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // What the window manager holds the window as; Unknown where it cannot be
  // asked (no X11).
  enum class ManagerState { Unknown, Normal, Iconic, Other };
  ManagerState managerState() const;
  // Asks the manager until it has held the window iconic for a while.
  void awaitIconic(int checksLeft);

  bool heldIconic_ = false;
  int iconicInARow_ = 0;
};
