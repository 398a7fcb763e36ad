// The application object's part in minimising the main panel: the task-bar
// window that stands in for it while monitoring runs.
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>

#include "app/MonitoringSettingsPanel.h"
#include "app/OstrelaApp.h"
#include "app/TaskBarWindow.h"
#include "app/MainPanel.h"
#include "monitor/MonitorCycle.h"

TaskBarWindow& OstrelaApp::taskBar() {
  if (!taskBar_) {
    taskBar_ = std::make_unique<TaskBarWindow>();
    taskBar_->load();
    connect(taskBar_.get(), &TaskBarWindow::restored, this, &OstrelaApp::restoreFromTaskBar);
  }
  return *taskBar_;
}

QString OstrelaApp::taskBarCaption() const { return cycle_->taskBarCaption(); }

bool OstrelaApp::platformHasTaskBarWindow() {
  // A Wayland client cannot show a window minimised, nor learn that the task
  // bar minimised or restored one: a second window would flash up and be
  // taken for a restore.
  return QGuiApplication::platformName() != QLatin1String("wayland");
}

void OstrelaApp::mainPanelResized(bool minimised) {
  if (!minimised) {
    if (state.PresetsShown == 1) showPresets();
    state.TaskBarMode = 0;
    if (taskBarWindow_)
      taskBar().hide();
    else
      main_->setWindowTitle(QStringLiteral("Ostrela"));
    return;
  }
  // Before the settings panel is made nothing is being monitored.
  if (!monitoringSettings_) return;
  const bool remoteClient = monitoringSettings_->OpClient->isChecked() && MonitoringSettingsPanel::isTicked(monitoringSettings_->ChkRemMon);
  if (!remoteClient && !MonitoringSettingsPanel::isTicked(monitoringSettings_->Check2)) return;
  state.TaskBarMode = 1;
  if (!taskBarWindow_) {
    // The panel's own task-bar entry carries the reading.
    main_->setWindowTitle(taskBarCaption());
    return;
  }
  TaskBarWindow& bar = taskBar();
  bar.setWindowTitle(taskBarCaption());
  bar.showInTaskBar();
}

void OstrelaApp::showTaskBarCaption(const QString& caption) {
  if (taskBar_) taskBar_->setWindowTitle(caption);
  if (!taskBarWindow_ && state.TaskBarMode == 1) main_->setWindowTitle(caption);
}

void OstrelaApp::restoreFromTaskBar() {
  state.TaskBarMode = 0;
  taskBar_->hide();
  main_->setWindowState(main_->windowState() & ~Qt::WindowMinimized);
  main_->show();
  main_->raise();
  main_->activateWindow();
}
