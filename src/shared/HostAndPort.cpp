/*
 * Checks the text a user gives for a connection target. Bracketed or bare IPv6 addresses go
 * through inet_pton, other hosts through IDNA conversion and a character whitelist, and any port
 * through parsePort. If any piece fails, the whole parse returns nothing rather than a partial
 * result.
 */
#include "shared/HostAndPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QUrl>

namespace {

// Letters, digits, "-", "_" and "." only: nothing that could change the
// meaning of a URL.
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
  // With no '%', percent is -1, and left(-1) yields the whole text.
  if (::inet_pton(AF_INET6, host.left(percent).toLatin1().constData(), &address) != 1) return false;
  if (percent < 0) return true;
  const QStringView scope = QStringView(host).mid(percent + 1);
  return !scope.isEmpty() && nameCharactersOnly(scope);
}

}  // namespace

std::optional<int> parsePort(QStringView text) {
  // More than five characters cannot be a port, and this cap keeps toInt from overflowing on long
  // digit strings.
  if (text.isEmpty() || text.size() > 5) return std::nullopt;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return std::nullopt;
  const int port = text.toInt();
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

std::optional<HostAndPort> parseHostAndPort(const QString& text) {
  const QString t = text.trimmed();
  HostAndPort result;
  std::optional<QString> portText;
  if (t.startsWith(u'[')) {
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return std::nullopt;
    result.host = t.mid(1, close - 1);
    const QString rest = t.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(u':')) return std::nullopt;
      portText = rest.mid(1);
    }
    if (!ipv6Literal(result.host)) return std::nullopt;
  } else if (t.count(u':') > 1) {
    result.host = t;
    if (!ipv6Literal(result.host)) return std::nullopt;
  } else {
    const qsizetype colon = t.indexOf(u':');
    // A single colon splits host from port; "host:" leaves an empty port text, which parsePort
    // refuses.
    if (colon >= 0) portText = t.mid(colon + 1);
    const auto plain = plainHostName(colon < 0 ? t : t.left(colon));
    if (!plain) return std::nullopt;
    result.host = *plain;
  }
  if (portText) {
    const auto port = parsePort(*portText);
    if (!port) return std::nullopt;
    result.port = *port;
  }
  return result;
}
