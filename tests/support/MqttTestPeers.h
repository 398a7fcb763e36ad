#pragma once

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>

#include "FreePort.h"

// Real MQTT peers for the publisher's tests and benchmark: Debian's mosquitto
// broker and mosquitto_sub, each a child process that dies with this program.

namespace mqtttest {

inline QString tool(const QString& name) {
  const QString found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/usr/local/sbin"});
  return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

inline void dieWithParent(QProcess& p) {
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  return QTest::qWaitFor(done, timeoutMs);
}

struct BrokerOptions {
  QString user;  // non-empty: only this user, with this password, may connect
  QString password;
  QString certificate;  // non-empty: TLS with this certificate and key
  QString key;
  bool persistent = false;  // sessions and retained messages survive a restart
};

// mosquitto on a free loopback port with a generated configuration.
class Broker {
 public:
  ~Broker() { stop(); }

  // Empty on success, else why the broker did not start.
  QString start(const BrokerOptions& options = {}) {
    options_ = options;
    if (tool("mosquitto").isEmpty()) return QStringLiteral("mosquitto is not installed");
    QString lastError;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (port_ == 0 || attempt > 0) port_ = freeLoopbackPort();
      lastError = launch();
      if (lastError.isEmpty()) return {};
    }
    return lastError;
  }

  // The broker goes away and comes back on the same port, as after a restart.
  QString restart() {
    stop();
    QString error;
    // The port may linger for a moment after the old broker's exit.
    waitFor([&] { return (error = launch()).isEmpty(); }, 15000);
    return error;
  }

  void stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
      process_->terminate();
      if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
      }
    }
    process_.reset();
  }

  // Ends the broker without a chance to close its connections in order.
  void kill() {
    if (!process_) return;
    process_->kill();
    process_->waitForFinished(5000);
  }

  int port() const { return port_; }
  // Picks the port before the broker starts, for a client that comes first.
  int reservePort() { return port_ = freeLoopbackPort(); }
  QString log() const { return log_; }

 private:
  QString launch() {
    QStringList conf{QStringLiteral("listener %1 127.0.0.1").arg(port_), QStringLiteral("log_dest stderr"),
                     QStringLiteral("log_type error")};
    // Started as root, mosquitto would become user "mosquitto" and lose sight of our files.
    if (const passwd* me = ::getpwuid(::geteuid()))
      conf << QStringLiteral("user ") + QString::fromLocal8Bit(me->pw_name);
    if (!options_.persistent) conf << QStringLiteral("persistence false");
    if (options_.user.isEmpty()) {
      conf << QStringLiteral("allow_anonymous true");
    } else {
      const QString passwords = dir_.filePath(QStringLiteral("passwords"));
      QProcess passwd;
      passwd.start(tool("mosquitto_passwd"), {"-b", "-c", passwords, options_.user, options_.password});
      if (!passwd.waitForFinished(10000) || passwd.exitCode() != 0)
        return QStringLiteral("mosquitto_passwd failed");
      conf << QStringLiteral("allow_anonymous false") << QStringLiteral("password_file ") + passwords;
    }
    if (options_.persistent)
      conf << QStringLiteral("persistence true")
           << QStringLiteral("persistence_location ") + dir_.path() + u'/';
    if (!options_.certificate.isEmpty())
      conf << QStringLiteral("certfile ") + options_.certificate << QStringLiteral("keyfile ") + options_.key;
    const QString confFile = dir_.filePath(QStringLiteral("mosquitto.conf"));
    QFile f(confFile);
    if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the broker configuration");
    f.write(conf.join(u'\n').toUtf8() + '\n');
    f.close();

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    mqtttest::dieWithParent(*process_);
    process_->start(tool("mosquitto"), {"-c", confFile});
    if (!process_->waitForStarted(10000)) return QStringLiteral("mosquitto did not start");
    // Ready when the port takes connections.
    const bool up = waitFor(
        [&] {
          if (process_->state() == QProcess::NotRunning) return true;
          QTcpSocket s;
          s.connectToHost(QHostAddress::LocalHost, quint16(port_));
          return s.waitForConnected(200);
        },
        10000);
    if (up && process_->state() == QProcess::Running) return {};
    log_ = QString::fromUtf8(process_->readAll());
    stop();
    return QStringLiteral("mosquitto did not listen: ") + log_;
  }

  BrokerOptions options_;
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QString log_;
};

struct Received {
  bool retained = false;
  QString topic;
  QByteArray payload;
};

struct SubscriberOptions {
  QString user;
  QString password;
  QString caFile;           // TLS, trusting this certificate
  bool persistent = false;  // the broker keeps what comes while this subscriber is away
};

// mosquitto_sub printing "retain-flag topic payload" per message.
class Subscriber {
 public:
  ~Subscriber() {
    if (process_ && process_->state() != QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished(5000);
    }
  }

  QString start(int port, const QStringList& topics, const SubscriberOptions& options = {}) {
    QStringList args{"-h", "127.0.0.1",
                     "-p", QString::number(port),
                     "-q", "1",
                     "-F", "%r %t %p",
                     "-i", QStringLiteral("test-sub-%1").arg(quintptr(this))};
    if (options.persistent) args << "-c";
    if (!options.caFile.isEmpty()) args << "--cafile" << options.caFile;
    for (const QString& t : topics) args << "-t" << t;
    if (!options.user.isEmpty()) args << "-u" << options.user << "-P" << options.password;
    process_ = std::make_unique<QProcess>();
    mqtttest::dieWithParent(*process_);
    process_->start(tool("mosquitto_sub"), args);
    if (!process_->waitForStarted(10000)) return QStringLiteral("mosquitto_sub did not start");
    return {};
  }

  QList<Received> messages() {
    while (process_ && process_->canReadLine()) {
      const QByteArray line = process_->readLine().chopped(1);
      const qsizetype a = line.indexOf(' ');
      const qsizetype b = line.indexOf(' ', a + 1);
      if (a < 0 || b < 0) continue;
      received_.append({line.left(a) == "1", QString::fromUtf8(line.mid(a + 1, b - a - 1)), line.mid(b + 1)});
    }
    return received_;
  }

  QList<Received> on(const QString& topic) {
    QList<Received> out;
    for (const Received& r : messages())
      if (r.topic == topic) out.append(r);
    return out;
  }

  // Waits (bounded) until a message on the topic satisfies the predicate.
  bool waitFor(const QString& topic, const std::function<bool(const Received&)>& pred,
               int timeoutMs = 10000) {
    return mqtttest::waitFor(
        [&] {
          for (const Received& r : on(topic))
            if (pred(r)) return true;
          return false;
        },
        timeoutMs);
  }

  bool running() const { return process_ && process_->state() == QProcess::Running; }

 private:
  std::unique_ptr<QProcess> process_;
  QList<Received> received_;
};

}  // namespace mqtttest
