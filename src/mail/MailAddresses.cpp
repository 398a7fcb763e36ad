#include "mail/MailAddresses.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QUrl>

namespace {

std::optional<int> parsePort(const QString& text) {
  if (text.isEmpty() || text.size() > 5) return std::nullopt;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return std::nullopt;
  const int port = text.toInt();
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Letters, digits, "-", "_" and "." only: nothing that could change the
// meaning of the URL.
bool nameCharactersOnly(QStringView text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                    u == u'-' || u == u'_' || u == u'.';
    if (!ok) return false;
  }
  return true;
}

// Host names are taken after conversion of international names.
std::optional<QString> plainHostName(const QString& host) {
  if (host.isEmpty()) return std::nullopt;
  const QString ace = QString::fromLatin1(QUrl::toAce(host));
  if (ace.isEmpty() || ace.startsWith(u'.') || ace.startsWith(u'-')) return std::nullopt;
  if (!nameCharactersOnly(ace)) return std::nullopt;
  return ace;
}

// The address parser takes anything after "%" as the scope; only an
// interface name or number is one.
bool ipv6Literal(const QString& host) {
  const qsizetype percent = host.indexOf(u'%');
  in6_addr address{};
  if (::inet_pton(AF_INET6, host.left(percent).toLatin1().constData(), &address) != 1) return false;
  if (percent < 0) return true;
  const QStringView scope = QStringView(host).mid(percent + 1);
  return !scope.isEmpty() && nameCharactersOnly(scope);
}

}  // namespace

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
  if (open >= 0 && close > open) a = a.mid(open + 1, close - open - 1);
  QString out;
  for (QChar c : a)
    if (c.unicode() > 0x20 && c.unicode() != 0x7F && c != u'<' && c != u'>') out += c;
  // The ASCII form of an international domain, whatever the system's locale.
  const qsizetype at = out.lastIndexOf(u'@');
  if (at >= 0) {
    const QString ace = QString::fromLatin1(QUrl::toAce(out.mid(at + 1)));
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
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;

  QString host;
  QString portText;
  bool portGiven = false;
  if (t.startsWith(u'[')) {
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return std::nullopt;
    host = t.mid(1, close - 1);
    const QString rest = t.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(u':')) return std::nullopt;
      portText = rest.mid(1);
      portGiven = true;
    }
    if (!ipv6Literal(host)) return std::nullopt;
  } else if (t.count(u':') > 1) {
    // A bare IPv6 address cannot carry a port.
    host = t;
    if (!ipv6Literal(host)) return std::nullopt;
  } else {
    const qsizetype colon = t.indexOf(u':');
    host = colon < 0 ? t : t.left(colon);
    if (colon >= 0) {
      portText = t.mid(colon + 1);
      portGiven = true;
    }
    const auto plain = plainHostName(host);
    if (!plain) return std::nullopt;
    host = *plain;
  }

  SmtpServerAddress result;
  result.host = host;
  result.port = defaultPort;
  if (portGiven) {
    const auto port = parsePort(portText);
    if (!port) return std::nullopt;
    result.port = *port;
  }
  return result;
}
