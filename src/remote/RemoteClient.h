#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <optional>

#include "remote/RemoteMessage.h"

// The client side of remote monitoring: one connection to a server, whose
// messages are read only when asked for. The network part lives in the
// remote module (TcpRemoteClient).
class RemoteClient : public QObject {
  Q_OBJECT
 public:
  // Unread data beyond this waits in the system, which in turn holds up the server.
  static constexpr qint64 ReadBufferSize = 4096;

  using QObject::QObject;
  ~RemoteClient() override;

  // Closes any connection first; the host is a name or an IPv4 or IPv6 address.
  virtual void connectToServer(const QString& host, quint16 port) = 0;
  virtual void close() = 0;

  virtual QAbstractSocket::SocketState state() const = 0;
  // The state as the status label shows it.
  QString stateWord() const { return stateWord(state()); }
  virtual qint64 bytesAvailable() const = 0;

  // Reads everything that has arrived; the last complete reading in it, if any.
  // dataArrival also comes when a message without decimals letter has become
  // complete by a quiet time.
  virtual std::optional<remote::Reading> takeReading() = 0;
  // A message without decimals letter waits for its quiet time.
  virtual bool awaitingQuiet() const = 0;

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
};
