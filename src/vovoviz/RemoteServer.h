#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

class QTcpServer;
class QTcpSocket;

// The server side of remote vovovizing: element 0 listens, each accepted
// client gets element 1, 2, 3, …; elements are reused once their client has
// gone and kept until the server stops. Runs on the user-interface thread.
class RemoteServer : public QObject {
  Q_OBJECT
 public:
  // A client that reads too slowly is dropped once this much would wait for it.
  static constexpr qint64 MaxQueuedPerClient = 64 * 1024;
  // Clients served at once; one more is disconnected as soon as it connects,
  // so that descriptors remain for the log, the sensor and the publisher.
  static constexpr int DefaultMaxClients = 1000;
  // When taking a connection fails (no descriptor left, say), listening rests
  // this long instead of failing again at once.
  static constexpr int AcceptPauseMs = 500;

  // `admit` decides whether a connection request is taken (and notes that a
  // client came); it also decides whether a departed client's element is closed.
  explicit RemoteServer(std::function<bool()> admit, std::function<bool()> serving,
                        QObject* parent = nullptr);
  ~RemoteServer() override;

  // Element 0: closed first when it is not, then listening on every address,
  // IPv4 and IPv6. False when the port cannot be had; see errorString().
  bool listen(quint16 port);
  QAbstractSocket::SocketError serverError() const;
  QString errorString() const;
  bool isListening() const;
  quint16 serverPort() const;
  void closeListener();
  // What to tell the user when listening failed, and how to get the port.
  static QString listenFailureText(quint16 port, QAbstractSocket::SocketError error, const QString& errorText,
                                   const QString& program);

  // Closes and unloads every element from the highest down to 1; element 0 stays.
  void closeElements();

  void setMaxClients(int count) { maxClients_ = count; }
  int connectedClients() const;

  // Sends to every connected client; one that fails or lags is skipped.
  void SendInfo(const QByteArray& message);

  // The highest element's index; 0 when only the listener exists.
  int upperBound() const { return int(elements_.size()); }
  QAbstractSocket::SocketState elementState(int index) const;
  // What waits to go out to element `index` in this program's own buffer.
  qint64 queuedBytes(int index) const;

 signals:
  // An element took a client (index 1 and up).
  void accepted(int index);
  // The client of element `index` went away or was let go.
  void dropped(int index);

 private:
  void onConnectionRequest();
  void onElementClosed(QTcpSocket* socket);
  void dropWaiting();
  void onAcceptError();
  void resumeIfFree();

  std::function<bool()> admit_;
  std::function<bool()> serving_;
  QTcpServer* listener_;
  QList<QTcpSocket*> elements_;  // element i is elements_[i - 1]
  QList<QTcpSocket*> waiting_;   // requests that were neither accepted nor refused
  int maxClients_ = DefaultMaxClients;
  QTimer acceptRetry_;  // resumes accepting after a failure
};
