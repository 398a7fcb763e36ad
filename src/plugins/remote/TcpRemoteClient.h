#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "remote/RemoteClient.h"

class QTcpSocket;

// The remote monitoring client on a Qt TCP socket.
class TcpRemoteClient final : public RemoteClient {
  Q_OBJECT
 public:
  explicit TcpRemoteClient(QObject* parent = nullptr);
  ~TcpRemoteClient() override;

  void connectToServer(const QString& host, quint16 port) override;
  void close() override;
  QAbstractSocket::SocketState state() const override;
  qint64 bytesAvailable() const override;
  std::optional<remote::Reading> takeReading() override;
  bool awaitingQuiet() const override { return quiet_.isActive(); }

 private:
  void onError(QAbstractSocket::SocketError error);
  void holdConnection();
  void releaseConnection();
  bool endedByReset() const;

  QTcpSocket* socket_;
  remote::Receiver receiver_;
  QElapsedTimer arrivals_;
  QTimer quiet_;
  int heldDescriptor_ = -1;  // a second descriptor of the connection, to tell a reset from a close
};
