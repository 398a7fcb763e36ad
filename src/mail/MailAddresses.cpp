/*
 * Turns the typed recipient, sender and server boxes into what the mail code sends: the recipient
 * list, the bare envelope address, its domain, and the server's host and port. The domain comes
 * from the same bare address the envelope uses, so both always agree.
 */
#include "mail/MailAddresses.h"

#include <QUrl>

#include "shared/HostAndPort.h"

QStringList splitRecipients(const QString& list) {
  QStringList out;
  for (const QString& part : list.split(u',')) {
    const QString trimmed = part.trimmed();
    if (!trimmed.isEmpty()) out.append(trimmed);
  }
  return out;
}

QString envelopeAddress(const QString& address) {
  QString a = address.trimmed();
  const qsizetype open = a.lastIndexOf(u'<');
  const qsizetype close = a.lastIndexOf(u'>');
  // Only the last angle-bracket pair counts, so "A <x> <a@b>" gives a@b; a '<' with no later '>'
  // keeps the whole text.
  if (open >= 0 && close > open) a = a.mid(open + 1, close - open - 1);
  QString out;
  for (QChar c : a)
    if (c.unicode() > 0x20 && c.unicode() != 0x7F && c != u'<' && c != u'>') out += c;
  // The ASCII form of an international domain, whatever the system's locale.
  const qsizetype at = out.lastIndexOf(u'@');
  if (at >= 0) {
    const QString ace = QString::fromLatin1(QUrl::toAce(out.mid(at + 1)));
    // An empty result from toAce keeps the domain as typed.
    if (!ace.isEmpty()) out = out.left(at + 1) + ace;
  }
  return out;
}

QString addressDomain(const QString& address) {
  const QString a = envelopeAddress(address);
  const qsizetype at = a.lastIndexOf(u'@');
  if (at < 0) return {};
  return a.mid(at + 1).toLower();
}

std::optional<SmtpServerAddress> parseSmtpServer(const QString& text, int defaultPort) {
  const auto parsed = parseHostAndPort(text);
  if (!parsed) return std::nullopt;
  return SmtpServerAddress{parsed->host, parsed->port ? parsed->port : defaultPort};
}
