// The processor baseline of a reading: a bare Qt Core event loop that reads
// each hwmon file named on the command line on a timer of its own at the
// service's 1.1 s rate (open, read, close) and prints a line for each reading.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<std::unique_ptr<QTimer>> timers;
  for (int i = 1; i < argc; ++i) {
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [path = std::string(argv[i])] {
      char text[64];
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ssize_t got = -1;
      if (fd >= 0) {
        got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
      }
      if (got <= 0) {
        std::printf("%s: no reading\n", path.c_str());
        return;
      }
      text[got] = '\0';
      const long milli = std::strtol(text, nullptr, 10);
      std::printf("%s %ld.%03ld C\n", path.c_str(), milli / 1000, std::labs(milli % 1000));
    });
    timer->start(1100);
    timers.push_back(std::move(timer));
  }
  return app.exec();
}
