#pragma once

#include "remote/RemoteClient.h"
#include "remote/RemoteServer.h"

// Stand-ins where the remote module could not be loaded: the server cannot
// listen and the client cannot connect, each with a clear reason, and local
// monitoring goes on.
class UnavailableRemoteServer final : public RemoteServer {
  Q_OBJECT
 public:
  using RemoteServer::RemoteServer;
  bool listen(quint16) override { return false; }
  QAbstractSocket::SocketError serverError() const override { return QAbstractSocket::UnknownSocketError; }
  QString errorString() const override;
  bool isListening() const override { return false; }
  quint16 serverPort() const override { return 0; }
  void closeListener() override {}
  void closeElements() override {}
  void setMaxClients(int) override {}
  int connectedClients() const override { return 0; }
  void SendInfo(const QByteArray&) override {}
  int upperBound() const override { return 0; }
  QAbstractSocket::SocketState elementState(int) const override { return QAbstractSocket::UnconnectedState; }
  qint64 queuedBytes(int) const override { return 0; }
};

class UnavailableRemoteClient final : public RemoteClient {
  Q_OBJECT
 public:
  using RemoteClient::RemoteClient;
  // Fails at once, as a connection that cannot be made does.
  void connectToServer(const QString& host, quint16 port) override;
  void close() override {}
  QAbstractSocket::SocketState state() const override { return QAbstractSocket::UnconnectedState; }
  qint64 bytesAvailable() const override { return 0; }
  std::optional<remote::Reading> takeReading() override { return std::nullopt; }
  bool awaitingQuiet() const override { return false; }
};

// What the user is told.
QString remoteUnavailableText();
