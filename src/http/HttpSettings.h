#pragma once
// HttpSettings: the [http] section as values, and the rules on its addresses.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One address to listen on: an IP literal and a port.
struct ListenAddress {
  QString host;  // "127.0.0.1" or "::1", without brackets
  quint16 port = 0;

  bool ipv6() const { return host.contains(u':'); }
  bool loopback() const;
  // As written back: "127.0.0.1:9107", "[::1]:9107".
  QString text() const;
  bool operator==(const ListenAddress&) const = default;
};

// "127.0.0.1:9107", "[::1]:9107", "0.0.0.0:9107", "[::]:9107"; nothing, with
// `why`, for anything else (host names included: the address is what is bound).
std::optional<ListenAddress> parseListenAddress(const QString& text, QString* why = nullptr);

// A token file's token: its first line, trimmed, read by the one reader of
// secrets in files. Nothing, with `why`, for a file that cannot be read or a
// blank first line; `warning` when others can read the file.
struct TokenFileReading {
  std::optional<QByteArray> token;
  QString why;
  QString warning;
};
TokenFileReading readTokenFile(const QString& path);

struct HttpSettings {
  static constexpr quint16 DefaultPort = 9107;

  bool enabled = false;         // an [http] section is present
  QList<ListenAddress> listen;  // empty in an [http] section: loopback on the default port
  QString tokenFile;
  QByteArray token;  // the token file's first line; empty: none asked for
  bool allowAnyone = false;

  QList<ListenAddress> addresses() const {
    return listen.isEmpty() ? QList<ListenAddress>{{QStringLiteral("127.0.0.1"), DefaultPort}} : listen;
  }
  bool operator==(const HttpSettings&) const = default;
};
