// The baseline: a bare Qt Widgets window shown for the given seconds.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 460);
  window.show();
  QTimer::singleShot(argc > 1 ? atoi(argv[1]) * 1000 : 10000, &app, &QCoreApplication::quit);
  return app.exec();
}
