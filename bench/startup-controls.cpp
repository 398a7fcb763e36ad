// A second baseline: a bare window of the main panel's size holding one of
// each standard control with a caption, which is the least any window that
// shows text pays for fonts and style at its first paint.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "startup-window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(210, 330);
  auto* group = new QGroupBox(&window);
  group->setGeometry(16, 48, 81, 49);
  (new QRadioButton(QStringLiteral("°F to °C"), group))->setGeometry(8, 8, 57, 17);
  (new QRadioButton(QStringLiteral("°C to °F"), group))->setGeometry(8, 28, 57, 14);
  (new QLineEdit(QStringLiteral("0"), &window))->setGeometry(16, 120, 65, 19);
  (new QPushButton(QStringLiteral("Convert"), &window))->setGeometry(16, 150, 65, 25);
  (new QLabel(QStringLiteral("reading"), &window))->setGeometry(16, 180, 65, 15);
  auto* places = new QComboBox(&window);
  places->setEditable(true);
  places->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
  places->setGeometry(16, 210, 65, 21);
  startup::ReportAtFirstPaint report;
  window.installEventFilter(&report);
  window.show();
  return app.exec();
}
