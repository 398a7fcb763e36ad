#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Real peers for the mail tests, each a child process that is killed when
// its object goes away and also when the test program dies.

struct SmtpServerOptions {
  bool startTls = false;
  QString authUser;  // non-empty: AUTH required with authUser/authPassword
  QString authPassword;
  QStringList refuse;  // recipients answered with 550
  bool refuseAll = false;
  bool stallData = false;  // DATA is never answered (no 354)
};

// Debian's aiosmtpd on a free loopback port, recording what it receives.
class SmtpTestServer {
 public:
  ~SmtpTestServer();
  // Empty on success, else why the server did not start.
  QString start(const SmtpServerOptions& options = {});
  int port() const { return port_; }
  QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  QList<QJsonObject> messages() const { return records(QStringLiteral("message-*.json")); }
  QList<QJsonObject> authAttempts() const { return records(QStringLiteral("auth-*.json")); }
  // With stallData: each DATA left unanswered, and each such connection
  // closed by the client, with what it sent after DATA ("after_data", base64).
  QList<QJsonObject> stalls() const { return records(QStringLiteral("stall-*.json")); }
  QList<QJsonObject> hangups() const { return records(QStringLiteral("hangup-*.json")); }

  // A self-signed certificate for 127.0.0.1 and localhost, made once per run;
  // empty when openssl failed.
  static QString certificateFile();
  static QString keyFile();

 private:
  QList<QJsonObject> records(const QString& pattern) const;
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
};

// dnsmasq answering authoritative test records on port 53 of a loopback address.
class DnsTestServer {
 public:
  ~DnsTestServer();
  // Extra dnsmasq options (--mx-host=..., --host-record=...). Empty on
  // success, else why it did not start.
  QString start(const QStringList& records);
  QHostAddress address() const { return address_; }

 private:
  std::unique_ptr<QProcess> process_;
  QHostAddress address_;
};

// The child gets SIGKILL if this program dies without cleaning up.
void dieWithParent(QProcess& p);

// Waits (bounded) until the predicate holds, letting events run.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

QByteArray decodeBase64Field(const QJsonObject& record, const char* name);
