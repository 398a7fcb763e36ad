#pragma once
// A plain HTTP/1.1 client over a real socket, for tests that must send what
// no well-behaved client would.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace rawhttp {

struct Reply {
  int status = 0;  // 0: closed or timed out without a status line
  QByteArray head;
  QByteArray body;
  bool closed = false;

  QByteArray header(const QByteArray& name) const {
    for (const QByteArray& line : head.split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
        return line.mid(colon + 1).trimmed();
    }
    return {};
  }
};

// What has come on a socket so far, read as one reply.
inline Reply parse(const QByteArray& bytes, bool closed) {
  Reply r;
  r.closed = closed;
  const qsizetype end = bytes.indexOf("\r\n\r\n");
  if (!bytes.startsWith("HTTP/1.") || end < 0) return r;
  r.status = bytes.mid(9, 3).toInt();
  r.head = bytes.left(end);
  r.body = bytes.mid(end + 4);
  return r;
}

// Sends `request` as it stands and reads until the server closes or the
// whole body of Content-Length has come.
inline Reply exchange(quint16 port, const QByteArray& request, int timeoutMs = 20000,
                      const QHostAddress& host = QHostAddress::LocalHost) {
  QTcpSocket socket;
  socket.connectToHost(host, port);
  if (!socket.waitForConnected(timeoutMs)) return {};
  socket.write(request);
  QByteArray bytes;
  const auto complete = [&] {
    bytes += socket.readAll();
    const Reply r = parse(bytes, false);
    const QByteArray length = r.header("Content-Length");
    return socket.state() != QAbstractSocket::ConnectedState ||
           (r.status && !length.isEmpty() && r.body.size() >= length.toInt()) ||
           (r.status && request.startsWith("HEAD "));
  };
  const bool whole = QTest::qWaitFor(complete, timeoutMs);
  Q_UNUSED(whole);  // a reply cut short is read as far as it came
  bytes += socket.readAll();
  return parse(bytes, socket.state() != QAbstractSocket::ConnectedState);
}

inline Reply get(quint16 port, const QByteArray& path, const QByteArray& extraHeaders = {}) {
  return exchange(
      port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n");
}

}  // namespace rawhttp
