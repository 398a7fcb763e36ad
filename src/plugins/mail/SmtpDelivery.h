#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

// One SMTP server to try.
struct SmtpEndpoint {
  QString host;  // name (ASCII form) or address literal
  int port = 25;
  QString address;  // when set, connect here instead of asking the system resolver for host
};

struct SmtpJob {
  QList<SmtpEndpoint> endpoints;  // tried in order until one answers
  QString from;                   // bare envelope addresses
  QStringList recipients;
  QByteArray message;
  bool login = false;
  QString userName;
  QString password;
  int connectTimeoutMs = 30000;
  int totalTimeoutMs = 60000;
  QString caFile;  // extra trusted certificates (PEM); empty: the system's
};

struct SmtpOutcome {
  bool ok = false;
  int endpointIndex = 0;  // the endpoint that took the message or gave the last answer
  QString error;          // empty on success; never holds the password
  QStringList refused;    // recipients the server turned down; the others got the mail when ok
};

// "smtp://host:port/" built by libcurl from the parts, so that no host text can
// add credentials, another host, a port or a path; empty when the host is not one.
QByteArray smtpUrl(const SmtpEndpoint& endpoint);

// Blocking: runs the whole SMTP dialogue with libcurl. Call it off the UI
// thread. Setting cancel ends a running attempt within about a second: its
// connection is dropped without another word to the server, so a message
// cut short is never taken for a whole one.
SmtpOutcome deliverSmtp(const SmtpJob& job, const std::atomic<bool>& cancel);
