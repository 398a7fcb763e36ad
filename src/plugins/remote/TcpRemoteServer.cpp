#include "remote/TcpRemoteServer.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <mutex>
#include <type_traits>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// Requests held without an answer; beyond this the system's queue holds them.
constexpr qsizetype MaxWaiting = 30;

void discard(QTcpSocket* socket) {
  socket->disconnect();
  socket->abort();
  socket->deleteLater();
}

// Hands the message to the system without a detour through the socket's own
// buffer, whose write notifier would wake the event loop twice per client.
// Returns how much the system took (0 when its buffer is full), or -1 when the
// connection is broken; the socket reports that close itself.
qint64 sendNow(const QTcpSocket* socket, const QByteArray& message) {
#ifdef Q_OS_LINUX
  for (;;) {
    const ssize_t sent = ::send(int(socket->socketDescriptor()), message.constData(), size_t(message.size()),
                                MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
#else
  Q_UNUSED(socket);
  Q_UNUSED(message);
  return 0;
#endif
}

}  // namespace

TcpRemoteServer::TcpRemoteServer(std::function<bool()> admit, std::function<bool()> serving, QObject* parent)
    : RemoteServer(parent),
      admit_(std::move(admit)),
      serving_(std::move(serving)),
      listener_(new QTcpServer(this)) {
  connect(listener_, &QTcpServer::newConnection, this, &TcpRemoteServer::onConnectionRequest);
  connect(listener_, &QTcpServer::acceptError, this, &TcpRemoteServer::onAcceptError);
  acceptRetry_.setSingleShot(true);
  acceptRetry_.setInterval(AcceptPauseMs);
  connect(&acceptRetry_, &QTimer::timeout, this, &TcpRemoteServer::resumeIfFree);
}

TcpRemoteServer::~TcpRemoteServer() {
  closeElements();
  dropWaiting();
}

bool TcpRemoteServer::listen(quint16 port) {
  acceptRetry_.stop();
  if (listener_->isListening()) listener_->close();
  return listener_->listen(QHostAddress::Any, port);
}

QAbstractSocket::SocketError TcpRemoteServer::serverError() const { return listener_->serverError(); }
QString TcpRemoteServer::errorString() const { return listener_->errorString(); }
bool TcpRemoteServer::isListening() const { return listener_->isListening(); }
quint16 TcpRemoteServer::serverPort() const { return listener_->serverPort(); }

void TcpRemoteServer::closeListener() {
  acceptRetry_.stop();
  listener_->close();
  dropWaiting();
}

void TcpRemoteServer::dropWaiting() {
  for (QTcpSocket* socket : std::as_const(waiting_)) discard(socket);
  waiting_.clear();
  resumeIfFree();
}

void TcpRemoteServer::resumeIfFree() {
  if (listener_->isListening() && !acceptRetry_.isActive() && waiting_.size() < MaxWaiting)
    listener_->resumeAccepting();
}

// QTcpServer stops accepting after a failed accept (no descriptor left, say)
// and never starts again by itself; trying again at once would only spin.
void TcpRemoteServer::onAcceptError() {
  listener_->pauseAccepting();
  acceptRetry_.start();
}

int TcpRemoteServer::connectedClients() const {
  int count = 0;
  for (const QTcpSocket* socket : elements_)
    if (socket->state() == QAbstractSocket::ConnectedState) ++count;
  return count;
}

void TcpRemoteServer::closeElements() {
  while (!elements_.isEmpty()) discard(elements_.takeLast());
}

void TcpRemoteServer::onConnectionRequest() {
  while (QTcpSocket* socket = listener_->nextPendingConnection()) {
    if (!admit_()) {
      // Ignored: the client waits, as it would for an unanswered request.
      socket->setReadBufferSize(1);
      waiting_.append(socket);
      if (waiting_.size() >= MaxWaiting) listener_->pauseAccepting();
      continue;
    }
    if (connectedClients() >= maxClients_) {
      discard(socket);  // the client sees the connection closed and may try again later
      continue;
    }
    // The first element without a client takes it; a new one only when all are busy.
    qsizetype index = 0;
    while (index < elements_.size() && elements_[index]->state() == QAbstractSocket::ConnectedState) ++index;
    socket->setParent(this);
    socket->setReadBufferSize(4096);  // clients send nothing; whatever they do send is not kept
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      if (const qsizetype at = elements_.indexOf(socket); at >= 0) emit dropped(int(at) + 1);
      onElementClosed(socket);
    });
    if (index < elements_.size()) {
      discard(elements_[index]);
      elements_[index] = socket;
    } else {
      elements_.append(socket);
    }
    emit accepted(int(index) + 1);
  }
}

void TcpRemoteServer::onElementClosed(QTcpSocket* socket) {
  if (serving_()) socket->close();
}

void TcpRemoteServer::SendInfo(const QByteArray& message) {
  // Nothing here waits for a client: each reading goes straight to the system,
  // and only what it cannot take at once is queued and goes out from the event
  // loop, where other events run meanwhile.
  for (QTcpSocket* socket : std::as_const(elements_)) {
    if (socket->state() != QAbstractSocket::ConnectedState) continue;
    const qint64 queued = socket->bytesToWrite();
    if (queued + message.size() > MaxQueuedPerClient) {
      socket->abort();  // it has not read for a long while: let it go, the element is free again
      continue;
    }
    // Behind what is already queued, so the readings keep their order.
    const qint64 sent = queued > 0 ? 0 : sendNow(socket, message);
    if (sent >= 0 && sent < message.size()) socket->write(message.constData() + sent, message.size() - sent);
  }
}

QAbstractSocket::SocketState TcpRemoteServer::elementState(int index) const {
  if (index < 1 || index > elements_.size()) return QAbstractSocket::UnconnectedState;
  return elements_[index - 1]->state();
}

qint64 TcpRemoteServer::queuedBytes(int index) const {
  if (index < 1 || index > elements_.size()) return 0;
  return elements_[index - 1]->bytesToWrite();
}

namespace {

// One thread serves every server of the program, so threads do not grow with
// the number of sensors; it ends with the last server.
std::shared_ptr<QThread> sharedServerThread() {
  static std::mutex lock;
  static std::weak_ptr<QThread> shared;
  const std::lock_guard<std::mutex> guard(lock);
  if (std::shared_ptr<QThread> thread = shared.lock()) return thread;
  std::shared_ptr<QThread> thread(new QThread, [](QThread* ending) {
    ending->quit();
    ending->wait();
    delete ending;
  });
  thread->setObjectName(QStringLiteral("remote serving"));
  thread->start();
  shared = thread;
  return thread;
}

// On a busy computer the window's thread goes first; the clients still get
// each reading well within the second.
void yieldToTheWindow() {
#ifdef Q_OS_LINUX
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, 0);
  if (errno == 0) ::setpriority(PRIO_PROCESS, id_t(::gettid()), std::min(nice + 5, 19));
#endif
}

}  // namespace

ThreadedRemoteServer::ThreadedRemoteServer(std::function<bool()> admit, std::function<bool()> serving,
                                           QObject* parent)
    : RemoteServer(parent),
      admit_(std::move(admit)),
      serving_(std::move(serving)),
      thread_(sharedServerThread()),
      home_(new QObject) {
  home_->moveToThread(thread_.get());
  auto admitThere = [this] {
    if (!servingNow_) return false;
    // The caller notes that a client came on its own thread, before it hears
    // of the element (both calls queue in order).
    QMetaObject::invokeMethod(
        this, [this] { servingNow_ = admit_(); }, Qt::QueuedConnection);
    return true;
  };
  auto servingThere = [this] { return servingNow_.load(); };
  QMetaObject::invokeMethod(
      home_,
      [this, admitThere, servingThere] {
        yieldToTheWindow();
        server_ = new TcpRemoteServer(admitThere, servingThere, home_);
      },
      Qt::BlockingQueuedConnection);
  connect(server_, &RemoteServer::accepted, this, &RemoteServer::accepted);
  connect(server_, &RemoteServer::dropped, this, &RemoteServer::dropped);
}

ThreadedRemoteServer::~ThreadedRemoteServer() {
  // Every socket closed before this object, which the server's calls name, is gone.
  QMetaObject::invokeMethod(
      home_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
  home_->deleteLater();
}

template <typename Work>
auto ThreadedRemoteServer::onServerThread(Work work) const {
  std::invoke_result_t<Work> result{};
  QMetaObject::invokeMethod(
      home_, [&result, &work] { result = work(); }, Qt::BlockingQueuedConnection);
  return result;
}

bool ThreadedRemoteServer::listen(quint16 port) {
  noteServing();
  return onServerThread([this, port] { return server_->listen(port); });
}

QAbstractSocket::SocketError ThreadedRemoteServer::serverError() const {
  return onServerThread([this] { return server_->serverError(); });
}

QString ThreadedRemoteServer::errorString() const {
  return onServerThread([this] { return server_->errorString(); });
}

bool ThreadedRemoteServer::isListening() const {
  return onServerThread([this] { return server_->isListening(); });
}

quint16 ThreadedRemoteServer::serverPort() const {
  return onServerThread([this] { return server_->serverPort(); });
}

void ThreadedRemoteServer::closeListener() {
  noteServing();
  QMetaObject::invokeMethod(
      home_, [server = server_] { server->closeListener(); }, Qt::QueuedConnection);
}

void ThreadedRemoteServer::closeElements() {
  noteServing();
  QMetaObject::invokeMethod(
      home_, [server = server_] { server->closeElements(); }, Qt::QueuedConnection);
}

void ThreadedRemoteServer::setMaxClients(int count) {
  QMetaObject::invokeMethod(
      home_, [server = server_, count] { server->setMaxClients(count); }, Qt::QueuedConnection);
}

int ThreadedRemoteServer::connectedClients() const {
  return onServerThread([this] { return server_->connectedClients(); });
}

void ThreadedRemoteServer::SendInfo(const QByteArray& message) {
  noteServing();
  // The bytes are shared, not copied, on their way to every client.
  QMetaObject::invokeMethod(
      home_, [server = server_, message] { server->SendInfo(message); }, Qt::QueuedConnection);
}

int ThreadedRemoteServer::upperBound() const {
  return onServerThread([this] { return server_->upperBound(); });
}

QAbstractSocket::SocketState ThreadedRemoteServer::elementState(int index) const {
  return onServerThread([this, index] { return server_->elementState(index); });
}

qint64 ThreadedRemoteServer::queuedBytes(int index) const {
  return onServerThread([this, index] { return server_->queuedBytes(index); });
}

QString tcpLocalAddress() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
  return QStringLiteral("127.0.0.1");
}
