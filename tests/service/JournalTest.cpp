// The journal's lines on a real pipe: one a reader has stopped emptying holds
// up nothing, and what was dropped is said once lines go in again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QTimeZone>
#include <cerrno>
#include <cstdio>

#include "service/Journal.h"

namespace {

QByteArray drain(int fd) {
  QByteArray out;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  return out;
}

TEST(Journal, AFullPipeDropsLinesAndSaysSoOnceItTakesThemAgain) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);  // only to fill it here; the journal must not rely on it
  const QByteArray filler(4096, 'x');
  while (::write(fds[1], filler.constData(), size_t(filler.size())) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  ::fcntl(fds[1], F_SETFL, 0);  // blocking again, as a service's standard output is

  std::FILE* stream = ::fdopen(fds[1], "w");
  ASSERT_NE(stream, nullptr);
  journal::writeLine(stream, QStringLiteral("lost one"));  // would block for ever
  journal::writeLine(stream, QStringLiteral("lost two"));
  drain(fds[0]);
  journal::writeLine(stream, QStringLiteral("back"));
  EXPECT_EQ(drain(fds[0]), "2 journal lines could not be written and were dropped\nback\n");
  std::fclose(stream);
  ::close(fds[0]);
}

// The shown decimals in full, none added: not six significant digits.
TEST(Journal, AReadingLineKeepsEveryShownDecimal) {
  const struct {
    double celsius;
    double fahrenheit;
    const char* shown;
  } cases[] = {{100.0681, 212.1234, " 100.0681 °C 212.1234 °F "},
               {25, 77, " 25 °C 77 °F "},
               {-0.5, 31.1, " -0.5 °C 31.1 °F "}};
  for (const auto& c : cases) {
    PublishedReading r;
    r.celsius = c.celsius;
    r.fahrenheit = c.fahrenheit;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);
    r.status = QStringLiteral("reading");
    EXPECT_TRUE(journal::readingLine(r).contains(QString::fromUtf8(c.shown)))
        << journal::readingLine(r).toStdString();
  }
}

}  // namespace
