/*
 * Sends queued mails one at a time. send() enqueues a mail and schedules startNext() through the
 * event loop. startNext() picks the target, either the given server or the mail exchangers of the
 * first recipient's domain found by mx_, and deliver() runs the SMTP dialogue on worker_ through
 * workerContext_. The outcome is posted back to this object's thread as onDelivered(), and
 * complete() emits finished() and schedules the next mail. busy_ marks a running chain of mails.
 * finishPending() sets draining_ and reports drained() once the queue runs dry, or gives up
 * through cancel_ when drainBound_ fires.
 */
#include "mail/CurlMailTransport.h"

#include <curl/curl.h>

#include <QDateTime>
#include <mutex>

#include "mail/MailAddresses.h"
#include "mail/MailMessage.h"
#include "mail/SmtpDelivery.h"

namespace {

// Entries with no usable envelope address are dropped, so the list can be shorter than `to`, or
// empty.
QStringList envelopeRecipients(const QString& to) {
  QStringList out;
  for (const QString& r : splitRecipients(to)) {
    const QString a = envelopeAddress(r);
    if (!a.isEmpty()) out.append(a);
  }
  return out;
}

}  // namespace

CurlMailTransport::CurlMailTransport(QObject* parent) : MailTransport(parent) {
  static std::once_flag curlReady;
  // libcurl's global setup runs once per process, however many transports are made.
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  mx_.setTimeout(connectTimeoutMs_);
  connect(&mx_, &MxLookup::finished, this, &CurlMailTransport::onExchangers);
  drainBound_.setSingleShot(true);
  connect(&drainBound_, &QTimer::timeout, this, &CurlMailTransport::giveUp);
  // workerContext_ has no parent and lives on worker_, so functions invoked on it run on that
  // thread. It is deleted only after worker_ has stopped.
  workerContext_ = new QObject;
  workerContext_->moveToThread(&worker_);
  worker_.setObjectName(QStringLiteral("mail"));
  worker_.start();
}

CurlMailTransport::~CurlMailTransport() {
  // A send in progress gives up within about a second instead of holding
  // the program open until its timeout.
  cancel_ = true;
  worker_.quit();
  worker_.wait();
  delete workerContext_;
}

void CurlMailTransport::setDefaultPort(int port) { defaultPort_ = port; }

void CurlMailTransport::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  connectTimeoutMs_ = int(connect.count());
  totalTimeoutMs_ = int(total.count());
  mx_.setTimeout(connectTimeoutMs_);
}

void CurlMailTransport::setNameserver(const QHostAddress& server) { mx_.setNameserver(server); }

void CurlMailTransport::setCaCertificates(const QString& pemFile) { caFile_ = pemFile; }

void CurlMailTransport::send(const OutgoingMail& mail) {
  if (draining_) return;  // the program is ending: nothing new is started
  // When the queue is full, the oldest waiting mail is dropped, its subject is reported, and then
  // the new mail is appended.
  if (queue_.size() >= MaxWaiting) emit droppedOldest(queue_.dequeue().subject);
  queue_.enqueue(mail);
  // A chain already running will pick up this mail itself.
  if (busy_) return;
  busy_ = true;
  // Never report back from inside send(): the caller is still in the middle
  // of its own work.
  QMetaObject::invokeMethod(this, &CurlMailTransport::startNext, Qt::QueuedConnection);
}

void CurlMailTransport::finishPending(std::chrono::milliseconds bound) {
  if (draining_) {
    // A later call can only shorten the remaining bound. Example: with 4000 ms left, a call with
    // 1000 restarts the timer at 1000 ms, while a call with 5000 changes nothing.
    if (drainBound_.isActive() && bound.count() < drainBound_.remainingTime()) drainBound_.start(bound);
    return;
  }
  draining_ = true;
  if (!busy_) {
    // With nothing in flight, drained() still comes on a later turn of the event loop, not from
    // inside the caller.
    QMetaObject::invokeMethod(this, &CurlMailTransport::reportDrained, Qt::QueuedConnection);
    return;
  }
  drainBound_.start(bound);
}

void CurlMailTransport::giveUp() {
  // The send in progress stops at its next look at the cancel, dropping its
  // connection; its report is no longer awaited.
  cancel_ = true;
  // Every undelivered mail is reported as abandoned: the one in progress first, then the queue in
  // order.
  if (sending_) emit abandoned(current_.subject);
  while (!queue_.isEmpty()) emit abandoned(queue_.dequeue().subject);
  reportDrained();
}

void CurlMailTransport::reportDrained() {
  drainBound_.stop();
  emit drained();
}

void CurlMailTransport::startNext() {
  // Once cancelled nothing more starts, and busy_ stays set.
  if (cancel_) return;
  if (queue_.isEmpty()) {
    busy_ = false;
    if (draining_) reportDrained();
    return;
  }
  current_ = queue_.dequeue();
  sending_ = true;

  // A server given with the mail is used instead of any mail-exchanger lookup; its text as given
  // is the host name reported.
  if (!current_.server.trimmed().isEmpty()) {
    const auto server = parseSmtpServer(current_.server, defaultPort_);
    if (!server) {
      complete(false, current_.server,
               QStringLiteral("not a valid mail server: %1").arg(current_.server.trimmed()));
      return;
    }
    deliver({SmtpEndpoint{server->host, server->port, QString()}}, {current_.server});
    return;
  }

  const QStringList recipients = envelopeRecipients(current_.to);
  if (recipients.isEmpty()) {
    complete(false, QString(), QStringLiteral("no recipient"));
    return;
  }
  const QString domain = addressDomain(recipients.first());
  if (domain.isEmpty()) {
    complete(false, QString(), QStringLiteral("no domain in the address %1").arg(recipients.first()));
    return;
  }
  // Only the first recipient's domain is looked up; the answer arrives in onExchangers().
  mx_.start(domain);
}

void CurlMailTransport::onExchangers(const QList<MailExchanger>& exchangers, const QString& error) {
  if (exchangers.isEmpty()) {
    complete(false, QString(), error);
    return;
  }
  QList<SmtpEndpoint> endpoints;
  QStringList names;
  for (const MailExchanger& e : exchangers) {
    // Every exchanger uses defaultPort_, in the order the lookup gave. An empty address leaves the
    // name to the system resolver.
    endpoints.append({e.host, defaultPort_, e.address});
    names.append(e.host);
  }
  deliver(endpoints, names);
}

void CurlMailTransport::deliver(const QList<SmtpEndpoint>& endpoints, const QStringList& hostNames) {
  // The job is copied into the worker's lambda, so the worker shares only cancel_ and the object
  // to post back to. The message is composed at delivery time, with the sender's domain used for
  // its identifier.
  SmtpJob job;
  job.endpoints = endpoints;
  job.from = envelopeAddress(current_.from);
  job.recipients = envelopeRecipients(current_.to);
  const QString idDomain = addressDomain(current_.from);
  job.message = composeMessage(current_, QDateTime::currentDateTime(), idDomain);
  job.login = current_.loginRequired;
  if (job.login) {
    job.userName = current_.userName;
    job.password = current_.password;
  }
  job.connectTimeoutMs = connectTimeoutMs_;
  job.totalTimeoutMs = totalTimeoutMs_;
  job.caFile = caFile_;

  QMetaObject::invokeMethod(
      workerContext_,
      [this, job, hostNames] {
        // This blocks the worker thread until the dialogue ends or cancel_ is seen; the result is
        // then posted back to the transport's thread.
        const SmtpOutcome outcome = deliverSmtp(job, cancel_);
        QMetaObject::invokeMethod(
            this, [this, outcome, hostNames] { onDelivered(outcome, hostNames); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

void CurlMailTransport::onDelivered(const SmtpOutcome& outcome, const QStringList& hostNames) {
  // endpointIndex points into hostNames in endpoint order; an index out of range gives an empty
  // host name.
  complete(outcome.ok, hostNames.value(outcome.endpointIndex), outcome.error, outcome.refused);
}

void CurlMailTransport::complete(bool ok, QString hostUsed, QString error, QStringList refused) {
  // A mail given up has been reported as abandoned already.
  if (cancel_) return;
  // Copies: the arguments may refer to the mail being cleared here.
  current_ = OutgoingMail();
  sending_ = false;
  emit finished(ok, hostUsed, error, refused);
  // The next mail starts only after every handler of finished() has returned.
  QMetaObject::invokeMethod(this, &CurlMailTransport::startNext, Qt::QueuedConnection);
}
