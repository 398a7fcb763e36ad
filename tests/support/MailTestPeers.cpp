/*
 * Starts and stops the SMTP and DNS peers as child processes. start() builds the command line,
 * launches the program tied to this process's lifetime, and reads its output until it reports
 * readiness or exits; on failure it returns the reason as text. The SMTP server leaves one JSON
 * file per event in its temporary folder, and records() reads these back in name order. One
 * self-signed certificate is made by openssl on first use and shared by every server for the rest
 * of the run.
 */
#include "support/MailTestPeers.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

void dieWithParent(QProcess& p) {
  // The modifier runs in the child between fork and exec, so the kill signal follows the death of
  // this test process.
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

namespace {

// This kills the process without a graceful stop, waits up to five seconds, and then destroys the
// QProcess. A null pointer is left as it is.
void stop(std::unique_ptr<QProcess>& p) {
  if (!p) return;
  if (p->state() != QProcess::NotRunning) {
    p->kill();
    p->waitForFinished(5000);
  }
  p.reset();
}

// The build names the folder: __FILE__ may be relative under a compiler cache.
QString sourceDir() { return QStringLiteral(OSTRELA_TEST_SUPPORT_DIR); }

struct Certificate {
  QTemporaryDir dir;
  QString cert;
  QString key;
  Certificate() {
    const QString c = dir.filePath(QStringLiteral("cert.pem"));
    const QString k = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", k, "-out", c, "-days", "2", "-subj", "/CN=localhost", "-addext",
                   "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    // A timeout, crash or non-zero exit leaves cert and key empty, and start() reports that as its
    // error.
    if (openssl.waitForFinished(20000) && openssl.exitStatus() == QProcess::NormalExit &&
        openssl.exitCode() == 0) {
      cert = c;
      key = k;
    }
  }
};

Certificate& certificate() {
  // As a function-local static, openssl runs only on the first call, and the temporary folder
  // lasts until the program ends.
  static Certificate c;
  return c;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

QByteArray decodeBase64Field(const QJsonObject& record, const char* name) {
  return QByteArray::fromBase64(record.value(QLatin1String(name)).toString().toLatin1());
}

SmtpTestServer::~SmtpTestServer() { stop(process_); }

QString SmtpTestServer::certificateFile() { return certificate().cert; }
QString SmtpTestServer::keyFile() { return certificate().key; }

QString SmtpTestServer::start(const SmtpServerOptions& options) {
  QStringList args{sourceDir() + QStringLiteral("/smtp_test_server.py"), QStringLiteral("--out"),
                   dir_.path()};
  if (options.startTls) {
    if (certificateFile().isEmpty()) return QStringLiteral("openssl could not make a test certificate");
    args << QStringLiteral("--tls-cert") << certificateFile() << QStringLiteral("--tls-key") << keyFile();
  }
  if (!options.authUser.isEmpty())
    args << QStringLiteral("--auth") << options.authUser + QLatin1Char(':') + options.authPassword;
  for (const QString& r : options.refuse) args << QStringLiteral("--refuse") << r;
  if (options.refuseAll) args << QStringLiteral("--refuse-all");
  if (options.stallData) args << QStringLiteral("--stall-data");

  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  dieWithParent(*process_);
  // Debian's interpreter: the one that sees python3-aiosmtpd.
  process_->start(QStringLiteral("/usr/bin/python3"), args);
  if (!process_->waitForStarted(10000)) return QStringLiteral("python3 did not start");
  // The first complete line on standard output means the server is ready. An exit before that
  // line, or 15 seconds without it, returns the server's standard error instead.
  if (!waitUntil([&] { return process_->canReadLine() || process_->state() == QProcess::NotRunning; },
                 15000) ||
      !process_->canReadLine())
    return QStringLiteral("SMTP test server did not start: ") +
           QString::fromUtf8(process_->readAllStandardError());
  const QByteArray line = process_->readLine().trimmed();
  if (!line.startsWith("PORT ")) return QStringLiteral("unexpected output: ") + QString::fromUtf8(line);
  // The port follows the five characters of "PORT ", so "PORT 41523" gives 41523.
  port_ = line.mid(5).toInt();
  return {};
}

QList<QJsonObject> SmtpTestServer::records(const QString& pattern) const {
  QList<QJsonObject> out;
  const QDir dir(dir_.path());
  // Only regular files that match the pattern are read, sorted by name. A file that cannot be
  // opened is skipped, and content that is not a JSON object yields an empty object.
  for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) out.append(QJsonDocument::fromJson(f.readAll()).object());
  }
  return out;
}

DnsTestServer::~DnsTestServer() { stop(process_); }

QString DnsTestServer::start(const QStringList& records) {
  if (::geteuid() != 0) return QStringLiteral("dnsmasq needs root to listen on port 53");
  if (!QFileInfo::exists(QStringLiteral("/usr/sbin/dnsmasq")))
    return QStringLiteral("dnsmasq-base is not installed");
  QString lastError;
  // A random loopback address keeps parallel runs from meeting on port 53.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto* rng = QRandomGenerator::global();
    // bounded(2, 250) yields 2 to 249, giving addresses such as 127.37.5.200.
    address_ = QHostAddress(QStringLiteral("127.%1.%2.%3")
                                .arg(rng->bounded(2, 250))
                                .arg(rng->bounded(1, 250))
                                .arg(rng->bounded(2, 250)));
    QStringList args{
        QStringLiteral("--no-daemon"),      QStringLiteral("--conf-file=/dev/null"),
        QStringLiteral("--no-resolv"),      QStringLiteral("--no-hosts"),
        QStringLiteral("--pid-file"),       QStringLiteral("--user=root"),
        QStringLiteral("--log-facility=-"), QStringLiteral("--bind-interfaces"),
        QStringLiteral("--port=53"),        QStringLiteral("--listen-address=") + address_.toString()};
    args += records;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    dieWithParent(*process_);
    process_->start(QStringLiteral("/usr/sbin/dnsmasq"), args);
    if (!process_->waitForStarted(10000)) return QStringLiteral("dnsmasq did not start");
    QByteArray log;
    // dnsmasq reports "started" once its socket is bound, or exits on failure.
    waitUntil(
        [&] {
          log += process_->readAll();
          return log.contains("started") || process_->state() == QProcess::NotRunning;
        },
        10000);
    // Success needs both "started" in the log and a process that is still running. Otherwise the
    // log becomes the error and the next attempt draws a new address; after three failures the
    // last log is returned.
    if (log.contains("started") && process_->state() == QProcess::Running) return {};
    lastError = QString::fromUtf8(log + process_->readAll()).trimmed();
    stop(process_);
  }
  return QStringLiteral("dnsmasq could not start: ") + lastError;
}
