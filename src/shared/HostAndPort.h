#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Where to connect, as the user names it: "HOST", "HOST:PORT", "[IPv6]",
// "[IPv6]:PORT" or a bare IPv6 address (which cannot carry a port).
struct HostAndPort {
  QString host;  // without brackets; a name in its ASCII (IDNA) form
  int port = 0;  // 0 when not given
};

// Empty when the text is not a plain host name or address with an optional
// port: such text never reaches a URL or a connection. Blanks around it are
// ignored.
std::optional<HostAndPort> parseHostAndPort(const QString& text);

// A port number: 1 to 65535 in decimal digits only.
std::optional<int> parsePort(QStringView text);
