#include "service/Journal.h"

#include <poll.h>
#include <unistd.h>

#include <QLocale>
#include <atomic>
#include <cerrno>

#include "publish/MqttMessages.h"

namespace journal {

QString readingLine(const PublishedReading& r) {
  const auto value = [](const std::optional<double>& v, const char* unit) {
    // Every decimal the value has as shown, no more: the shortest text that reads back as it.
    return (v ? QString::number(*v, 'g', QLocale::FloatingPointShortest) : QStringLiteral("-")) +
           QStringLiteral(" ") + QString::fromUtf8(unit);
  };
  return QStringLiteral("%1 %2 %3 %4 alarm=%5")
      .arg(isoTimeWithOffset(r.time), value(r.celsius, "°C"), value(r.fahrenheit, "°F"),
           r.status.isEmpty() ? QStringLiteral("-") : r.status,
           r.alarm ? QStringLiteral("on") : QStringLiteral("off"));
}

namespace {

// Writes all of `bytes` if the stream takes them now; a reader that has
// stopped reading never holds up the monitoring cycle.
bool writeNow(int fd, const QByteArray& bytes) {
  pollfd ready{fd, POLLOUT, 0};
  if (::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT)) return false;
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0;  // a part written is a line cut short, not one to repeat
    done += n;
  }
  return true;
}

}  // namespace

void writeLine(std::FILE* stream, const QString& line) {
  // One line per entry: a text from outside never starts a second one.
  QString text = line;
  text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
  const QByteArray bytes = text.toUtf8() + '\n';
  // Lines that could not be written are counted per stream and said once writing works again.
  static std::atomic<qint64> dropped[2];
  std::atomic<qint64>& lost = dropped[stream == stderr ? 1 : 0];
  std::fflush(stream);
  const int fd = fileno(stream);
  if (const qint64 before = lost.load(); before > 0) {
    const QByteArray notice =
        QStringLiteral("%1 journal lines could not be written and were dropped\n").arg(before).toUtf8();
    if (!writeNow(fd, notice)) {
      ++lost;
      return;
    }
    lost -= before;
  }
  if (!writeNow(fd, bytes)) ++lost;
}

}  // namespace journal
