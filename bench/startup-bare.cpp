// The baseline: a bare Qt Widgets window of the main panel's size.
#include <QApplication>
#include <QWidget>

#include "startup-window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(210, 330);
  startup::ReportAtFirstPaint report;
  window.installEventFilter(&report);
  window.show();
  return app.exec();
}
