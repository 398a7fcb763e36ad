#pragma once

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "vovoviz/RemoteMessage.h"

class QTcpSocket;

// The client side of remote vovovizing: one connection to a server, whose
// messages are read only when asked for.
class RemoteClient : public QObject {
  Q_OBJECT
 public:
  // Unread data beyond this waits in the system, which in turn holds up the server.
  static constexpr qint64 ReadBufferSize = 4096;

  explicit RemoteClient(QObject* parent = nullptr);
  ~RemoteClient() override;

  // Closes any connection first; the host is a name or an IPv4 or IPv6 address.
  void connectToServer(const QString& host, quint16 port);
  void close();

  QAbstractSocket::SocketState state() const;
  // The state as the status label shows it.
  QString stateWord() const;
  qint64 bytesAvailable() const;

  // Reads everything that has arrived; the last complete reading in it, if any.
  // dataArrival also comes when a message without decimals letter has become
  // complete by a quiet time.
  std::optional<remote::Reading> takeReading();
  // A message without decimals letter waits for its quiet time.
  bool awaitingQuiet() const { return quiet_.isActive(); }

  // The status label's word for a socket state, and the socket-error number
  // (Windows Sockets numbering) for Qt's error, and its word.
  static QString stateWord(QAbstractSocket::SocketState state);
  static int errorNumber(QAbstractSocket::SocketError error, const QString& errorText);
  static QString errorWord(int number);

 signals:
  void dataArrival();
  // A connection or transfer failed; the server closing the connection is no
  // error, the connection being reset is (10054, "connreset", on Linux).
  void failed(int number, const QString& word, const QString& errorText);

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
