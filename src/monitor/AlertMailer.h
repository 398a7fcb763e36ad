#pragma once
// AlertMailer: the alert e-mails composed and handed to the mail transport.

#include <QObject>
#include <QString>

#include "mail/MailTransport.h"
#include "monitor/MailSettings.h"

// Composes the alert e-mails and hands them to the mail transport. The first
// mail server the transport delivers through is kept for the rest of the run,
// unless a server has been set meanwhile.
class AlertMailer : public QObject {
  Q_OBJECT
 public:
  explicit AlertMailer(QObject* parent = nullptr) : QObject(parent) {}

  // Null: every e-mail is dropped without a word, as any failed send.
  void setTransport(MailTransport* transport);
  void setSettings(const MailSettings& settings) { settings_ = settings; }
  const MailSettings& settings() const { return settings_; }

  // "Ostrela Alert", or "Ostrela Alert for TITLE" with the trimmed title.
  static QString subjectFor(const QString& title);
  OutgoingMail compose(const QString& title, const QString& body) const;
  void send(const QString& title, const QString& body);

 signals:
  // The transport delivered through this mail server, and it is now the
  // settings' own.
  void serverFound(const QString& server);
  // A notice for the user, such as an e-mail given up because too many waited.
  void notice(const QString& title, const QString& text);

 private:
  MailTransport* transport_ = nullptr;
  MailSettings settings_;
};
