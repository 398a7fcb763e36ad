#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QDnsLookup;

struct MailExchanger {
  QString host;
  QString address;  // found through the configured name server; empty: left to the system resolver
};

// Finds the mail exchangers of a domain, lowest preference first, without
// blocking. When a name server is set, the exchangers' IPv4 addresses are
// asked of it too, so one server answers the whole question.
class MxLookup : public QObject {
  Q_OBJECT
 public:
  explicit MxLookup(QObject* parent = nullptr);

  void setNameserver(const QHostAddress& server);  // null: the system's
  void setTimeout(int milliseconds);

  // One lookup at a time: starting another abandons the running one.
  void start(const QString& domain);

 signals:
  // exchangers is empty and error set when none could be found.
  void finished(const QList<MailExchanger>& exchangers, const QString& error);

 private:
  void onMxFinished();
  void onAddressFinished();
  void abandon();
  void finish(const QList<MailExchanger>& exchangers, const QString& error);

  QHostAddress nameserver_;
  QTimer timer_;
  QPointer<QDnsLookup> mx_;
  QList<QDnsLookup*> addressLookups_;
  QList<MailExchanger> exchangers_;
  QString domain_;
};
