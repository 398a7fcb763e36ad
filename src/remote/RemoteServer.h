#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

// The server side of remote monitoring: element 0 listens, each accepted
// client gets element 1, 2, 3, …; elements are reused once their client has
// gone and kept until the server stops. Called from the user-interface thread;
// the program's server serves its sockets on a thread of its own.
// The network part lives in the remote module (TcpRemoteServer).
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

  using QObject::QObject;
  ~RemoteServer() override;

  // Element 0: closed first when it is not, then listening on every address,
  // IPv4 and IPv6. False when the port cannot be had; see errorString().
  virtual bool listen(quint16 port) = 0;
  virtual QAbstractSocket::SocketError serverError() const = 0;
  virtual QString errorString() const = 0;
  virtual bool isListening() const = 0;
  virtual quint16 serverPort() const = 0;
  virtual void closeListener() = 0;
  // What to tell the user when listening failed, and how to get the port.
  static QString listenFailureText(quint16 port, QAbstractSocket::SocketError error, const QString& errorText,
                                   const QString& program);

  // Closes and unloads every element from the highest down to 1; element 0 stays.
  virtual void closeElements() = 0;

  virtual void setMaxClients(int count) = 0;
  virtual int connectedClients() const = 0;

  // Sends to every connected client; one that fails or lags is skipped.
  virtual void SendInfo(const QByteArray& message) = 0;

  // The highest element's index; 0 when only the listener exists.
  virtual int upperBound() const = 0;
  virtual QAbstractSocket::SocketState elementState(int index) const = 0;
  // What waits to go out to element `index` in this program's own buffer.
  virtual qint64 queuedBytes(int index) const = 0;

 signals:
  // An element took a client (index 1 and up).
  void accepted(int index);
  // The client of element `index` went away or was let go.
  void dropped(int index);
};
