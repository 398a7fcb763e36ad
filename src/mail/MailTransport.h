#pragma once

#include <QObject>
#include <QString>

// One e-mail as the alarm panel hands it over.
struct OutgoingMail {
  QString server;     // "host", "host:port", or empty to look up the mail exchanger
  QString from;
  QString to;         // one or more addresses separated by ","
  QString subject;
  QString body;       // lines separated by CR LF
  bool loginRequired = false;
  QString userName;
  QString password;
};

// Sends e-mails asynchronously; never blocks the caller.
class MailTransport : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void send(const OutgoingMail& mail) = 0;

 signals:
  // hostUsed is the SMTP host that was (or would have been) used; empty when
  // none could be found. errorText is empty on success and never holds secrets.
  void finished(bool ok, const QString& hostUsed, const QString& errorText);
};
