#pragma once

#include <QList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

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

// The server the program uses: a TcpRemoteServer on the serving thread, one
// for all the program's servers, so that the window's thread only hands each
// reading over (one queued call, the bytes shared) and never waits for a
// client. Accepting, sending and dropping clients happen there; `admit` still
// runs on the caller's thread. Questions about the elements wait for the
// serving thread to answer, after everything handed to it before.
class ThreadedRemoteServer final : public RemoteServer {
  Q_OBJECT
 public:
  explicit ThreadedRemoteServer(std::function<bool()> admit, std::function<bool()> serving,
                                QObject* parent = nullptr);
  ~ThreadedRemoteServer() override;

  bool listen(quint16 port) override;
  QAbstractSocket::SocketError serverError() const override;
  QString errorString() const override;
  bool isListening() const override;
  quint16 serverPort() const override;
  void closeListener() override;
  void closeElements() override;
  void setMaxClients(int count) override;
  int connectedClients() const override;
  void SendInfo(const QByteArray& message) override;
  int upperBound() const override;
  QAbstractSocket::SocketState elementState(int index) const override;
  qint64 queuedBytes(int index) const override;

  // The thread the sockets live on.
  QThread* socketThread() const { return thread_.get(); }

 private:
  // Runs `work` on the server's thread and waits for its result.
  template <typename Work>
  auto onServerThread(Work work) const;
  // The server's thread decides at once whether a client is taken; it asks
  // this copy of the caller's answer, renewed whenever the caller calls in.
  void noteServing() { servingNow_ = serving_(); }

  std::function<bool()> admit_;
  std::function<bool()> serving_;
  std::atomic<bool> servingNow_{false};
  std::shared_ptr<QThread> thread_;
  QObject* home_;                      // lives on thread_, the context of calls to it
  TcpRemoteServer* server_ = nullptr;  // lives on thread_, a child of home_
};

// The first IPv4 address of this computer that is not a loopback one, or
// 127.0.0.1 when there is none.
QString tcpLocalAddress();
