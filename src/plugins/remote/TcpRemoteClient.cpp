#include "remote/TcpRemoteClient.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <utility>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

TcpRemoteClient::TcpRemoteClient(QObject* parent) : RemoteClient(parent), socket_(new QTcpSocket(this)) {
  socket_->setReadBufferSize(ReadBufferSize);
  arrivals_.start();
  quiet_.setSingleShot(true);
  quiet_.setTimerType(Qt::PreciseTimer);
  connect(&quiet_, &QTimer::timeout, this, &RemoteClient::dataArrival);
  connect(socket_, &QTcpSocket::readyRead, this, &RemoteClient::dataArrival);
  connect(socket_, &QTcpSocket::errorOccurred, this, &TcpRemoteClient::onError);
  connect(socket_, &QTcpSocket::connected, this, &TcpRemoteClient::holdConnection);
  connect(socket_, &QTcpSocket::disconnected, this, &TcpRemoteClient::releaseConnection);
}

void TcpRemoteClient::connectToServer(const QString& host, quint16 port) {
  close();
  socket_->connectToHost(host.trimmed(), port);
}

TcpRemoteClient::~TcpRemoteClient() { releaseConnection(); }

void TcpRemoteClient::close() {
  releaseConnection();
  socket_->abort();
  quiet_.stop();
  receiver_ = remote::Receiver();
}

QAbstractSocket::SocketState TcpRemoteClient::state() const { return socket_->state(); }
qint64 TcpRemoteClient::bytesAvailable() const { return socket_->bytesAvailable(); }

std::optional<remote::Reading> TcpRemoteClient::takeReading() {
  const qint64 now = arrivals_.elapsed();
  const auto reading = receiver_.take(socket_->readAll(), now);
  // A letterless message is complete after a quiet time: look again then.
  if (const auto wait = receiver_.msUntilSettled(now))
    quiet_.start(int(*wait) + 1);
  else
    quiet_.stop();
  return reading;
}

void TcpRemoteClient::holdConnection() {
  releaseConnection();
#if defined(Q_OS_LINUX)
  // Qt reads a reset as an ordinary end of the stream and closes its descriptor at
  // once; a second descriptor keeps the connection's kernel state to look at then.
  if (socket_->socketDescriptor() >= 0)
    heldDescriptor_ = ::fcntl(int(socket_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
#endif
}

void TcpRemoteClient::releaseConnection() {
#if defined(Q_OS_LINUX)
  if (heldDescriptor_ >= 0) ::close(heldDescriptor_);
#endif
  heldDescriptor_ = -1;
}

bool TcpRemoteClient::endedByReset() const {
#if defined(Q_OS_LINUX)
  // A peer's FIN leaves this end in CLOSE_WAIT until it closes too; a reset
  // takes the connection straight to CLOSE.
  tcp_info info{};
  socklen_t size = sizeof info;
  return heldDescriptor_ >= 0 && ::getsockopt(heldDescriptor_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
         info.tcpi_state == TCP_CLOSE;
#else
  return false;
#endif
}

void TcpRemoteClient::onError(QAbstractSocket::SocketError error) {
  if (error == QAbstractSocket::RemoteHostClosedError) {
    const bool reset = endedByReset();
    releaseConnection();
    // The server going away is shown by the status words, "closing" then "closed".
    if (!reset) return;
    emit failed(10054, errorWord(10054), tr("The connection was reset by the server"));
    return;
  }
  releaseConnection();
  const int number = errorNumber(error, socket_->errorString());
  emit failed(number, errorWord(number), socket_->errorString());
}
