/*
 * Checks and formats listen addresses and reads the HTTP token file. Addresses must be IP literals
 * with a port, bracketed for IPv6; the token comes from the shared password-file reader, trimmed.
 */
#include "http/HttpSettings.h"

#include <arpa/inet.h>

#include <cstring>

#include "shared/PasswordFile.h"

namespace {

bool parsesAs(int family, const QString& host, void* out) {
  // inet_pton returns 1 only for a valid literal of the family, so host names and empty hosts
  // fail.
  return ::inet_pton(family, host.toLatin1().constData(), out) == 1;
}

}  // namespace

bool ListenAddress::loopback() const {
  if (ipv6()) {
    in6_addr a{};
    return parsesAs(AF_INET6, host, &a) && std::memcmp(&a, &in6addr_loopback, sizeof a) == 0;
  }
  in_addr a{};
  return parsesAs(AF_INET, host, &a) && (ntohl(a.s_addr) >> 24) == 127;
}

QString ListenAddress::text() const {
  return (ipv6() ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

std::optional<ListenAddress> parseListenAddress(const QString& text, QString* why) {
  const auto fail = [&](const QString& what) -> std::optional<ListenAddress> {
    if (why) *why = what;
    return std::nullopt;
  };
  const QString expected = QStringLiteral("an address and port such as 127.0.0.1:9107 or [::1]:9107");
  QString host;
  QString port;
  if (text.startsWith(u'[')) {
    // Searching for "]:" lets the colons inside the IPv6 literal pass; "[::1]" with no port fails.
    const qsizetype close = text.indexOf(QLatin1String("]:"));
    if (close < 0) return fail(expected);
    host = text.mid(1, close - 1);
    port = text.mid(close + 2);
    in6_addr a{};
    if (!parsesAs(AF_INET6, host, &a)) return fail(expected);
  } else {
    // Without brackets the last colon splits host from port, so a bare IPv6 address fails the IPv4
    // parse.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) return fail(expected);
    host = text.left(colon);
    port = text.mid(colon + 1);
    in_addr a{};
    if (!parsesAs(AF_INET, host, &a)) return fail(expected);
  }
  bool ok = false;
  const int number = port.toInt(&ok);
  // "+80" is refused as a port here.
  if (!ok || number < 1 || number > 65535 || port.startsWith(u'+'))
    return fail(QStringLiteral("a port number, 1 to 65535, after the address"));
  return ListenAddress{host, quint16(number)};
}

TokenFileReading readTokenFile(const QString& path) {
  TokenFileReading out;
  const PasswordFileReading file = readPasswordFileChecked(path);
  out.warning = file.warning;
  if (!file.password) {
    out.why = QStringLiteral("the file cannot be read (%1)").arg(file.why);
  } else if (file.password->trimmed().isEmpty()) {
    out.why = QStringLiteral("the file's first line holds no token");
  } else {
    out.token = file.password->trimmed();
  }
  return out;
}
