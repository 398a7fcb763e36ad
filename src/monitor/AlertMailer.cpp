#include "monitor/AlertMailer.h"

void AlertMailer::setTransport(MailTransport* transport) {
  if (transport_) disconnect(transport_, nullptr, this, nullptr);
  transport_ = transport;
  if (!transport_) return;
  // Sending takes a while; a server set meanwhile is the user's and stays.
  // Only a server that took the mail is kept: one that failed would cost every
  // later alert its fallback to the other mail exchangers.
  connect(transport_, &MailTransport::finished, this,
          [this](bool ok, const QString& hostUsed, const QString&) {
            if (!ok || hostUsed.isEmpty() || !settings_.server.isEmpty()) return;
            settings_.server = hostUsed;
            emit serverFound(hostUsed);
          });
  connect(transport_, &MailTransport::droppedOldest, this, [this](const QString& subject) {
    emit notice(
        QStringLiteral("Email Alert"),
        QStringLiteral("Too many alert e-mails were waiting to be sent; the oldest, \"%1\", was given up.")
            .arg(subject));
  });
}

QString AlertMailer::subjectFor(const QString& title) {
  return title.isEmpty() ? QStringLiteral("Ostrela Alert")
                         : QStringLiteral("Ostrela Alert for ") + title.trimmed();
}

OutgoingMail AlertMailer::compose(const QString& title, const QString& body) const {
  OutgoingMail mail;
  mail.server = settings_.server;
  mail.from = settings_.from;
  mail.to = settings_.to;
  mail.subject = subjectFor(title);
  mail.body = body;
  mail.loginRequired = settings_.loginRequired;
  mail.userName = settings_.userName;
  mail.password = settings_.password;
  return mail;
}

void AlertMailer::send(const QString& title, const QString& body) {
  if (transport_) transport_->send(compose(title, body));
}
