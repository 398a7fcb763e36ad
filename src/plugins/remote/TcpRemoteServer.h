#pragma once

#include <QList>
#include <QTimer>
#include <functional>

#include "remote/RemoteServer.h"

class QTcpServer;
class QTcpSocket;

// The remote monitoring server on Qt's TCP sockets.
class TcpRemoteServer final : public RemoteServer {
  Q_OBJECT
 public:
  // `admit` decides whether a connection request is taken (and notes that a
  // client came); it also decides whether a departed client's element is closed.
  explicit TcpRemoteServer(std::function<bool()> admit, std::function<bool()> serving,
                           QObject* parent = nullptr);
  ~TcpRemoteServer() override;

  bool listen(quint16 port) override;
  QAbstractSocket::SocketError serverError() const override;
  QString errorString() const override;
  bool isListening() const override;
  quint16 serverPort() const override;
  void closeListener() override;
  void closeElements() override;
  void setMaxClients(int count) override { maxClients_ = count; }
  int connectedClients() const override;
  void SendInfo(const QByteArray& message) override;
  int upperBound() const override { return int(elements_.size()); }
  QAbstractSocket::SocketState elementState(int index) const override;
  qint64 queuedBytes(int index) const override;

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

// The first IPv4 address of this computer that is not a loopback one, or
// 127.0.0.1 when there is none.
QString tcpLocalAddress();
