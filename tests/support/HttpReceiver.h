/*
 * Each connection keeps its own buffer across reads, so a request that arrives in pieces waits
 * until it is complete, and several requests that arrive in one read are taken one after another.
 * Each request is stored next to the status chosen for it, which lets accepted() filter by that
 * status later. setStatuses starts the script again from its first entry.
 */
#pragma once
// A webhook receiver on loopback: records each request and answers with the
// next status of its script (the last one from then on); 0 never answers.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

struct ReceivedRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

class HttpReceiver {
 public:
  // Listening without a port lets the system choose a free loopback port. Each socket is parented
  // to the server, so it is destroyed together with the receiver.
  explicit HttpReceiver(QList<int> statuses = {200}) : statuses_(std::move(statuses)) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        s->setParent(&server_);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          take(*s, *buffer);
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  QString url(const QString& path = QStringLiteral("/hook")) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
  }
  const QList<ReceivedRequest>& requests() const { return requests_; }
  // Requests that were answered with success.
  QList<ReceivedRequest> accepted() const {
    QList<ReceivedRequest> out;
    for (qsizetype i = 0; i < requests_.size(); ++i)
      if (answered_.value(i) >= 200 && answered_.value(i) < 300) out.append(requests_[i]);
    return out;
  }
  void setStatuses(QList<int> statuses) {
    statuses_ = std::move(statuses);
    next_ = 0;
  }

 private:
  void take(QTcpSocket& s, QByteArray& buffer) {
    for (;;) {
      // Until the blank line that ends the header arrives, the partial request stays in the buffer
      // for the next readyRead.
      const qsizetype end = buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      ReceivedRequest r;
      const QList<QByteArray> lines = buffer.left(end).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      r.method = first.value(0);
      r.path = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
          r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
      }
      // A missing or unreadable Content-Length counts as 0, so the request has no body. For
      // example, a header ending at offset 100 with length 20 needs 124 buffered bytes.
      const qsizetype length = r.headers.value("content-length").toLongLong();
      if (buffer.size() < end + 4 + length) return;
      r.body = buffer.mid(end + 4, length);
      buffer.remove(0, end + 4 + length);
      // next_ keeps counting, but the index is clamped to the last entry, so the script {500, 200}
      // answers 500, 200, 200 and so on. An empty script gives value(-1), which is 0, so nothing
      // is answered.
      const int status = statuses_.value(std::min<qsizetype>(next_++, statuses_.size() - 1));
      answered_.append(status);
      requests_.append(r);
      if (status == 0) continue;  // held: the sender's own timeout ends it
      s.write(QByteArray("HTTP/1.1 ") + QByteArray::number(status) +
              " X\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
    }
  }

  QTcpServer server_;
  QList<int> statuses_;
  qsizetype next_ = 0;
  QList<ReceivedRequest> requests_;
  QList<int> answered_;
};
