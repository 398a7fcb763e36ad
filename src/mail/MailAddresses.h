#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The recipient box split at ",", blanks trimmed, empty entries dropped.
QStringList splitRecipients(const QString& list);

// The bare address of "a@b" or "Name <a@b>", with line breaks and other
// control characters removed so it cannot add commands or headers, and an
// international domain in its ASCII form.
QString envelopeAddress(const QString& address);

// The part after the last "@" of the bare address, lower case; empty when none.
QString addressDomain(const QString& address);

// Where to connect as given in the server box: "host" or "host:port"
// ("[v6]" / "[v6]:port" for IPv6 literals).
struct SmtpServerAddress {
  QString host;  // without brackets
  int port = 25;
};

// The server box read by parseHostAndPort, with `defaultPort` where it names
// none; empty for text that must not reach the URL given to the mail library.
std::optional<SmtpServerAddress> parseSmtpServer(const QString& text, int defaultPort);
