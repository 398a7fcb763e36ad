/*
 * Starts the built program as a child process for tests and works with it from outside. Program
 * builds an environment without display variables or NOTIFY_SOCKET, puts HOME and the XDG
 * directories inside the test's temporary home, starts the executable, signals it and gathers what
 * it writes. ServiceHome writes the configuration file and a fake hwmon tree under that home, and
 * NotifySocket binds a datagram socket that NOTIFY_SOCKET can point at. setEnv must come before
 * start, because the environment is handed to the process only at start.
 */
#pragma once
// The real service program as a test starts it: no display, a home of its own,
// its output collected; and a stand-in for systemd's notification socket.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>

// One run of `ostrela --headless` (or another mode) with its output collected.
class Program {
 public:
  // Each XDG path is the home joined with the variable's own name, for example
  // home/XDG_CONFIG_HOME.
  explicit Program(const QTemporaryDir& home) {
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET"})
      env_.remove(name);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
      env_.insert(name, home.filePath(QString::fromLatin1(name)));
    process_.setWorkingDirectory(home.path());
  }
  // Kills a program still running, waiting up to five seconds, so it never outlives the test.
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  void setEnv(const QString& name, const QString& value) { env_.insert(name, value); }

  void start(const QStringList& args) {
    process_.setProcessEnvironment(env_);
    process_.start(QStringLiteral(OSTRELA_EXECUTABLE), args);
    // On failure this returns from start() only; the calling test goes on with a program that is
    // not running.
    ASSERT_TRUE(process_.waitForStarted(10000));
  }

  void signal(int number) { ::kill(pid_t(process_.processId()), number); }
  qint64 pid() const { return process_.processId(); }
  // The libraries the running program has mapped.
  QString maps() const {
    QFile f(QStringLiteral("/proc/%1/maps").arg(process_.processId()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  // Output arrives in pieces, so each call appends what is new to everything read so far and
  // returns the whole.
  QString out() {
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    return out_;
  }
  QString err() {
    err_ += QString::fromUtf8(process_.readAllStandardError());
    return err_;
  }
  // Every non-empty line of output counts as one reading.
  QStringList readings() { return out().split(u'\n', Qt::SkipEmptyParts); }

  bool waitForErr(const QString& text, int timeoutMs = 20000) {
    return QTest::qWaitFor([&] { return err().contains(text); }, timeoutMs);
  }
  bool waitForReadings(qsizetype count, int timeoutMs = 20000) {
    return QTest::qWaitFor([&] { return readings().size() >= count; }, timeoutMs);
  }
  // Exit code after a normal exit, -1 otherwise.
  int waitForExit(int timeoutMs = 30000) {
    // Reads the last output after exit, so out() and err() hold everything the program wrote.
    if (!QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs)) return -1;
    out();
    err();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

 private:
  QProcessEnvironment env_;
  QProcess process_;
  QString out_;
  QString err_;
};

// A home of the service's own with its configuration file and a fake sysfs tree.
class ServiceHome : public ::testing::Test {
 protected:
  QString writeConfig(const QString& text) {
    QFile f(configFile());
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    return configFile();
  }
  QString configFile() const { return home.filePath(QStringLiteral("ostrela.conf")); }
  static void put(const QString& file, const QByteArray& text) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  QString sysfs() const { return home.filePath(QStringLiteral("sys")); }
  // hwmonN named `chip` whose temp1_input holds `millidegrees`; that file's path.
  QString addChip(int index, const QByteArray& chip, const QByteArray& millidegrees) {
    // For index 0 the file is home/sys/class/hwmon/hwmon0/temp1_input; sysfs() is the root a test
    // hands the program.
    const QString dir = home.filePath(QStringLiteral("sys/class/hwmon/hwmon%1").arg(index));
    EXPECT_TRUE(QDir().mkpath(dir));
    put(dir + QStringLiteral("/name"), chip + '\n');
    put(dir + QStringLiteral("/temp1_input"), millidegrees + '\n');
    return dir + QStringLiteral("/temp1_input");
  }

  QTemporaryDir home;
};

// A datagram socket standing in for systemd's notification socket.
class NotifySocket {
 public:
  explicit NotifySocket(const QString& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    // address is zeroed first and the copy keeps one byte free, so sun_path always ends in a zero
    // byte even when the path is cut short.
    std::memcpy(address.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof address.sun_path - 1));
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifySocket() { ::close(fd_); }
  bool bound() const { return bound_; }
  QStringList messages() {
    char buffer[4096];
    ssize_t n;
    // The socket is non-blocking, so recv fails as soon as no datagram waits, ending the loop. One
    // datagram may carry several newline-separated messages, all kept in order.
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0)
      received_.append(QString::fromUtf8(buffer, n).split(u'\n', Qt::SkipEmptyParts));
    return received_;
  }
  qsizetype count(const QString& message) { return messages().count(message); }

 private:
  QString path_;
  int fd_ = -1;
  bool bound_ = false;
  QStringList received_;
};
