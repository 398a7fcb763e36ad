#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "logging/LogRecorder.h"
#include "support/ChildProcess.h"
#include "support/FakeClock.h"

#if defined(Q_OS_UNIX)
#include <sys/resource.h>

#include <csignal>

namespace {

// Files of this process may grow to `bytes` only: a write beyond it is cut
// short or fails with EFBIG, as on a full disk (SIGXFSZ ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool ok_ = false;
};

class LogIntegrityTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeClock clock;
  LogRecorder recorder;

  static LogInputs reading(const QString& from) {
    LogInputs in;
    in.fromText = from;
    in.toText = "95.0";
    return in;
  }
  bool log(const QString& from = "35.0") { return recorder.appendReading(true, reading(from), clock.now()); }
  QByteArray contents() const {
    QFile f(recorder.LogFileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    recorder.MasterFile(dir.path(), "");
  }
};

}  // namespace

TEST_F(LogIntegrityTest, ALineThatDoesNotFitIsReportedAndTakenBackOff) {
  ASSERT_TRUE(log());
  const QByteArray oneLine = contents();
  const qint64 size = oneLine.size();
  // No room at all, room for one byte, for half the line, for all but its line end.
  for (const qint64 room : {qint64(0), qint64(1), size / 2, size - 1}) {
    {
      FileSizeLimit limit(rlim_t(size + room));
      ASSERT_TRUE(limit.ok());
      EXPECT_FALSE(log()) << "room " << room;
    }
    EXPECT_EQ(contents(), oneLine) << "room " << room;
  }
  // Once there is room again, the next line starts on a line of its own.
  ASSERT_TRUE(log());
  EXPECT_EQ(contents(), oneLine + oneLine);
}

TEST_F(LogIntegrityTest, TwoProgramsAppendingToOneMasterFileLoseAndTearNoLine) {
  constexpr int LinesEach = 2000;
  const auto writer = [this](char name) {
    return [this, name] {
      int failed = 0;
      for (int i = 0; i < LinesEach; ++i)
        if (!log(QString(QChar(name)) + QString::number(i))) ++failed;
      return std::min(failed, 100);
    };
  };
  // Both copies start together and write as fast as they can.
  const pid_t a = child::start(writer('A'));
  const pid_t b = child::start(writer('B'));
  EXPECT_EQ(child::wait(a), 0);  // no append refused
  EXPECT_EQ(child::wait(b), 0);

  int next[2] = {0, 0};
  const QList<QByteArray> lines = contents().split('\n');
  ASSERT_EQ(lines.size(), 2 * LinesEach + 1);  // the empty rest after the last line end
  EXPECT_TRUE(lines.last().isEmpty());
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    ASSERT_TRUE(line.endsWith('\r')) << i;
    const QList<QByteArray> fields = line.chopped(1).split('\t');
    ASSERT_EQ(fields.size(), 7) << line.constData();
    // Each copy's lines are all there, whole and in its own order.
    const QByteArray from = fields[2].left(fields[2].indexOf('\xB0'));
    const int who = from.startsWith('A') ? 0 : 1;
    ASSERT_EQ(from, QByteArray(who == 0 ? "A" : "B") + QByteArray::number(next[who])) << line.constData();
    ++next[who];
  }
  EXPECT_EQ(next[0], LinesEach);
  EXPECT_EQ(next[1], LinesEach);
}

#endif
