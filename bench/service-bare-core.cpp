// The memory baseline of the service: a bare Qt Core event loop woken once a
// second, with nothing behind the timer.
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [] {});
  tick.start(1000);
  return app.exec();
}
