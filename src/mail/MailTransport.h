#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>

// One e-mail as the alarm panel hands it over.
struct OutgoingMail {
  QString server;  // "host", "host:port", or empty to look up the mail exchanger
  QString from;
  QString to;  // one or more addresses separated by ","
  QString subject;
  QString body;  // lines separated by CR LF
  bool loginRequired = false;
  QString userName;
  QString password;
};

// Sends e-mails asynchronously; never blocks the caller.
class MailTransport : public QObject {
  Q_OBJECT
 public:
  // E-mails waiting behind the one being sent; one more drops the oldest of
  // them (droppedOldest), so a mail server that is down for hours cannot
  // hold the memory of days of alerts.
  static constexpr int MaxWaiting = 20;

  using QObject::QObject;
  virtual void send(const OutgoingMail& mail) = 0;
  // At program end: queued and running sends may finish for at most `bound`
  // (their own timeouts still apply); whatever is left then is given up,
  // each with abandoned(). drained() follows once, never from inside this
  // call. A transport that holds nothing back is drained at once. Called
  // again (a second request to stop), the shorter bound holds.
  virtual void finishPending(std::chrono::milliseconds bound) {
    Q_UNUSED(bound);
    QMetaObject::invokeMethod(this, &MailTransport::drained, Qt::QueuedConnection);
  }

 signals:
  // hostUsed is the SMTP host that was (or would have been) used; empty when
  // none could be found. errorText is empty on success and never holds secrets.
  // refused: the recipients the server turned down; on success the others
  // got the mail.
  void finished(bool ok, const QString& hostUsed, const QString& errorText,
                const QStringList& refused = QStringList());
  void drained();
  // An e-mail given up unsent when finishPending's bound ended.
  void abandoned(const QString& subject);
  // The oldest waiting e-mail was given up to make room for a new one.
  void droppedOldest(const QString& subject);
};
