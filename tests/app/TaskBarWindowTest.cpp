/*
 * Tests the task-bar window: taskBarCaption joins the value, the degree unit and the title with
 * one space, and TaskBarWindow loads minimised at x 6000 with an icon, emitting restored only when
 * it leaves minimised for the plain state.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/TaskBarWindow.h"
#include "monitor/MonitorCycle.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in this file-scope function.
static void registerTaskBarResources() { Q_INIT_RESOURCE(resources); }

namespace {

TEST(TaskBarCaption, ValueUnitAndTitleAfterOneSpace) {
  const struct {
    const char* value;
    bool fahrenheit;
    const char* title;
    const char* caption;
  } cases[] = {
      {"23.50", false, "", "23.50\u00B0C"},
      {"23.50", false, "Lab", "23.50\u00B0C Lab"},
      {"72.5", true, "Kitchen", "72.5\u00B0F Kitchen"},
      {"-0.1", true, " ", "-0.1\u00B0F  "},  // a blank title is still a title
  };
  // For "-0.1" with Fahrenheit and a title of " ", the separator plus the blank title give two
  // trailing spaces.
  for (const auto& c : cases)
    EXPECT_EQ(taskBarCaption(QString::fromUtf8(c.value), c.fahrenheit, QString::fromUtf8(c.title)),
              QString::fromUtf8(c.caption));
}

TEST(TaskBarWindowTest, LoadsMinimisedOffTheScreenAndReportsOnlyARestore) {
  registerTaskBarResources();
  TaskBarWindow bar;
  bar.load();
  EXPECT_TRUE(bar.isMinimized());
  EXPECT_EQ(bar.x(), 6000);
  EXPECT_FALSE(bar.windowIcon().isNull());
  QSignalSpy restored(&bar, &TaskBarWindow::restored);
  // Maximised together with minimised is still minimised, so no restore is counted.
  bar.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
  EXPECT_EQ(restored.size(), 0);
  bar.setWindowState(Qt::WindowNoState);
  EXPECT_EQ(restored.size(), 1);
  bar.setWindowState(Qt::WindowMaximized);  // not from the task bar
  EXPECT_EQ(restored.size(), 1);

  // Its own way into the task bar is no restore.
  bar.showInTaskBar();
  // showInTaskBar shows the window while it stays minimised; only the later change to the plain
  // state counts as a restore.
  EXPECT_TRUE(bar.isVisible());
  EXPECT_TRUE(bar.isMinimized());
  EXPECT_EQ(restored.size(), 1);
  bar.setWindowState(Qt::WindowNoState);
  EXPECT_EQ(restored.size(), 2);
}

}  // namespace
