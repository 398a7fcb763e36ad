#pragma once

#include <QObject>
#include <QString>
#include <chrono>

#include "notify/Webhook.h"

// Posts notices to webhooks; never blocks the caller. Each URL gets its
// notices one after the other, in the order given, each tried again with
// growing pauses while the receiver cannot take it.
class WebhookSender : public QObject {
  Q_OBJECT
 public:
  // Notices waiting for one URL; one more drops the oldest of them.
  static constexpr int MaxWaiting = 50;

  using QObject::QObject;
  virtual void send(const WebhookRequest& request) = 0;
  // At program end, as MailTransport's: a bounded time for what is held, then
  // abandoned() for each notice left; drained() follows once.
  virtual void finishPending(std::chrono::milliseconds bound) {
    Q_UNUSED(bound);
    QMetaObject::invokeMethod(this, &WebhookSender::drained, Qt::QueuedConnection);
  }

 signals:
  // `where` is the URL as it may be shown; `error` is empty on success and
  // never holds the URL's secrets.
  void finished(const QString& what, const QString& where, bool ok, const QString& error, int attempts);
  void drained();
  void abandoned(const QString& what, const QString& where);
  void droppedOldest(const QString& what, const QString& where);
};
