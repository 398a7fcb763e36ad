#pragma once

#include <QHostAddress>
#include <QQueue>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>

#include "mail/MailTransport.h"
#include "mail/MxLookup.h"

struct SmtpEndpoint;
struct SmtpOutcome;

// Sends each e-mail over SMTP with libcurl on a worker thread, one after the
// other in the order given; finished() arrives on the thread that owns the
// transport. An empty server means: the mail exchanger of the first
// recipient's domain. STARTTLS is used whenever offered; with a login it is
// required, so user name and password never travel in the clear.
class CurlMailTransport final : public MailTransport {
  Q_OBJECT
 public:
  explicit CurlMailTransport(QObject* parent = nullptr);
  ~CurlMailTransport() override;

  void send(const OutgoingMail& mail) override;
  void finishPending(std::chrono::milliseconds bound) override;

  // Port for a server given without one and for mail exchangers (25).
  void setDefaultPort(int port);
  // Bounds of every network wait: connecting (also the mail-exchanger
  // lookup) and the whole dialogue with one server.
  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
  // Name server for the mail-exchanger lookup; null: the system's.
  void setNameserver(const QHostAddress& server);
  // Extra trusted certificates (PEM file) for STARTTLS; empty: the system's.
  void setCaCertificates(const QString& pemFile);

 private:
  void startNext();
  void onExchangers(const QList<MailExchanger>& exchangers, const QString& error);
  void deliver(const QList<SmtpEndpoint>& endpoints, const QStringList& hostNames);
  void onDelivered(const SmtpOutcome& outcome, const QStringList& hostNames);
  void complete(bool ok, QString hostUsed, QString error, QStringList refused = {});
  void giveUp();
  void reportDrained();

  QQueue<OutgoingMail> queue_;
  OutgoingMail current_;
  bool sending_ = false;  // current_ is on its way
  bool busy_ = false;
  bool draining_ = false;
  QTimer drainBound_;
  int defaultPort_ = 25;
  int connectTimeoutMs_ = 30000;
  int totalTimeoutMs_ = 60000;
  QString caFile_;
  MxLookup mx_;
  QThread worker_;
  QObject* workerContext_ = nullptr;
  std::atomic<bool> cancel_{false};
};
