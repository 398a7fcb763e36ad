/*
 * Serves HTTP through libmicrohttpd. listen() binds one socket per configured address and starts a
 * daemon on it, and the file-local callbacks pass each request, connection start or end, and
 * finished request back into the MhdServer given as their closure. answer() builds an
 * http::Request from the connection, turns away overload and GET or HEAD requests that carry a
 * body, and answers from the board's current snapshot through http::respond. connectionChanged()
 * and requestEnded() keep open_, which maps each connection to its descriptor and deadline under
 * mutex_. A reaper thread shuts down the socket of any connection past its deadline.
 */
#include "MhdServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "http/HttpRouting.h"

namespace {

// cls is the MhdServer registered at daemon start; answer()'s truth value becomes MHD_YES or
// MHD_NO.
MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char*, size_t* uploadSize, void** requestState) {
  return static_cast<MhdServer*>(cls)->answer(connection, url, method, uploadSize, requestState) ? MHD_YES
                                                                                                 : MHD_NO;
}

void onConnection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
  // Any code other than STARTED counts as the connection closing.
  static_cast<MhdServer*>(cls)->connectionChanged(connection, code == MHD_CONNECTION_NOTIFY_STARTED);
}

void onCompleted(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
  static_cast<MhdServer*>(cls)->requestEnded(connection);
}

// Returns -1 for anything that is not a hex digit, so unescape() copies the '%' unchanged.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-escapes decoded in place, except those of control characters: a
// decoded NUL would end the path early ("/metrics%00" read as "/metrics"), so
// such a path stays as sent and is no page of ours.
size_t unescape(void*, MHD_Connection*, char* text) {
  char* out = text;
  for (const char* in = text; *in; ++in) {
    // Example: "%41" gives high 4 and low 1, so byte 65 ('A') is written and `in` skips the two
    // digits. For "%0a" the byte is 10, below 0x20, so the three characters stay as sent. If in[1]
    // is NUL, high is -1 and in[2] is never read past the end.
    const int high = in[0] == '%' ? hexDigit(in[1]) : -1;
    const int low = high >= 0 ? hexDigit(in[2]) : -1;
    const int byte = high * 16 + low;
    if (high >= 0 && low >= 0 && byte >= 0x20 && byte != 0x7f) {
      *out++ = char(byte);
      in += 2;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
  // The result is never longer than the input, because each decoded escape turns three characters
  // into one.
  return size_t(out - text);
}

// cls points at request.headerCount, which is raised by one for each header the connection has.
MHD_Result countHeader(void* cls, MHD_ValueKind, const char*, const char*) {
  ++*static_cast<int*>(cls);
  return MHD_YES;
}

bool queue(MHD_Connection* connection, const http::Response& r, bool close) {
  // MUST_COPY copies the body, so `r` can go away as soon as queuing returns.
  MHD_Response* response = MHD_create_response_from_buffer(
      std::size_t(r.body.size()), const_cast<char*>(r.body.constData()), MHD_RESPMEM_MUST_COPY);
  if (!response) return false;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.contentType.constData());
  for (const auto& [name, value] : r.headers)
    MHD_add_response_header(response, name.constData(), value.constData());
  // Tells the client not to reuse the connection for a further request.
  if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, unsigned(r.status), response);
  MHD_destroy_response(response);
  return queued == MHD_YES;
}

// A listening socket on `address`, or the system's reason.
int bound(const ListenAddress& address, QString* why) {
  // The zero-filled storage is large enough for either family; `length` tells bind() which one is
  // in use.
  sockaddr_storage storage{};
  socklen_t length = 0;
  const QByteArray host = address.host.toLatin1();
  if (address.ipv6()) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(address.port);
    ::inet_pton(AF_INET6, host.constData(), &a->sin6_addr);
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(address.port);
    ::inet_pton(AF_INET, host.constData(), &a->sin_addr);
    length = sizeof *a;
  }
  // A non-blocking, close-on-exec stream socket of the address's family. On failure the system's
  // error text goes to `why`.
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // [::] and 0.0.0.0 may both be listed: each keeps to its own family.
  if (address.ipv6()) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 128) != 0) {
    *why = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

MhdServer::MhdServer(std::shared_ptr<const SnapshotBoard> board) : board_(std::move(board)) {}

// The daemons are stopped first, so no callback touches open_ any more. ending_ is then set under
// the lock and the reaper is woken, so it ends now instead of after its next 500 ms wait.
MhdServer::~MhdServer() {
  for (MHD_Daemon* d : daemons_) MHD_stop_daemon(d);
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (reaper_.joinable()) reaper_.join();
}

// Each address that fails adds one line to the returned list and the rest still start; an empty
// list means every address is served. Each daemon accepts up to twice SoftConnectionCap, which is
// 512 for a cap of 256.
QStringList MhdServer::listen(const HttpSettings& settings) {
  token_ = settings.token;
  QStringList problems;
  for (const ListenAddress& address : settings.addresses()) {
    QString why;
    const int fd = bound(address, &why);
    if (fd < 0) {
      problems.append(QStringLiteral("cannot listen on %1: %2").arg(address.text(), why));
      continue;
    }
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD | (address.ipv6() ? MHD_USE_IPv6 : 0), 0, nullptr, nullptr, &onRequest,
        this, MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT, unsigned(2 * SoftConnectionCap),
        MHD_OPTION_CONNECTION_TIMEOUT, IdleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemory,
        MHD_OPTION_NOTIFY_CONNECTION, &onConnection, this, MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, this,
        MHD_OPTION_UNESCAPE_CALLBACK, &unescape, nullptr, MHD_OPTION_END);
    // No daemon took the socket, so it is closed here.
    if (!daemon) {
      ::close(fd);
      problems.append(QStringLiteral("cannot serve on %1").arg(address.text()));
      continue;
    }
    daemons_.push_back(daemon);
  }
  // The reaper starts once, and only when some daemon runs; a later listen() call reuses it.
  if (!daemons_.empty() && !reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
  return problems;
}

int MhdServer::answer(MHD_Connection* connection, const char* url, const char* method,
                      std::size_t* uploadSize, void** requestState) {
  // The address of `seen` marks a request as already handled; the library brings back a non-null
  // state only for further body data.
  static char seen;
  if (*requestState) {
    // Only a body refused already comes here: it is dropped unread.
    *uploadSize = 0;
    return true;
  }
  *requestState = &seen;
  // Example: with 257 open connections and a cap of 256, the request gets a 503 and the connection
  // is closed.
  if (connections_.load() > SoftConnectionCap)
    return queue(connection, http::refusal(503, QStringLiteral("too many connections")), true);
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  // A body counts as present for any Content-Length other than the exact text "0", or for any
  // Transfer-Encoding header.
  const bool body =
      (length && std::strcmp(length, "0") != 0) ||
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
  http::Request request;
  request.method = QByteArray(method);
  request.path = QString::fromUtf8(url);
  if (const char* sensor = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "sensor"))
    request.sensor = QString::fromUtf8(sensor);
  if (const char* authorization =
          MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION))
    request.authorization = QByteArray(authorization);
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &countHeader, &request.headerCount);
  if (body && (request.method == "GET" || request.method == "HEAD"))
    return queue(connection, http::refusal(413, QStringLiteral("a request here has no body")), true);
  // The shared_ptr keeps this snapshot alive while respond() reads it, even if the board switches
  // to a newer one meanwhile.
  const std::shared_ptr<const StatusSnapshot> snapshot = board_->get();
  const http::Response response = http::respond(request, *snapshot, token_);
  // The connection is closed after any request that carried a body and after any error answer.
  return queue(connection, response, body || response.status >= 400);
}

// The count drops only when an entry was really removed, so a close with no recorded open leaves
// connections_ unchanged. answer() reads connections_ without the lock.
void MhdServer::connectionChanged(MHD_Connection* connection, bool opened) {
  std::lock_guard lock(mutex_);
  if (!opened) {
    if (open_.erase(connection)) --connections_;
    return;
  }
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  // A descriptor of -1, used when the library gives no info, makes the reaper skip this
  // connection.
  open_[connection] = {info ? info->connect_fd : -1, Clock::now() + RequestBound};
  ++connections_;
}

void MhdServer::requestEnded(MHD_Connection* connection) {
  std::lock_guard lock(mutex_);
  const auto found = open_.find(connection);
  // Each answered request restarts the deadline, so the next request on a kept-alive connection
  // gets its own RequestBound.
  if (found != open_.end()) found->second.deadline = Clock::now() + RequestBound;
}

void MhdServer::reap() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    // The wait releases mutex_, so the callbacks can update open_ between passes.
    wake_.wait_for(lock, std::chrono::milliseconds(500));
    const Clock::time_point now = Clock::now();
    for (auto& [connection, open] : open_)
      if (open.fd >= 0 && open.deadline < now) {
        // The daemon sees the end and closes the connection itself; the
        // descriptor stays its own until then (closing waits for this lock).
        ::shutdown(open.fd, SHUT_RDWR);
        // A deadline of max stops the next pass from shutting down the same socket again.
        open.deadline = Clock::time_point::max();
      }
  }
}
