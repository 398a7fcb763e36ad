#include "mail/SmtpDelivery.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrl>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Upload {
  const QByteArray* data = nullptr;
  qsizetype position = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const qsizetype left = upload->data->size() - upload->position;
  const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
  memcpy(buffer, upload->data->constData() + upload->position, size_t(n));
  upload->position += n;
  return size_t(n);
}

int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// The sockets a transfer holds open, so that a cancelled one can be cut off:
// an easy handle removed in the middle of the dialogue would still send the
// end of the message (and wait for the reply) as if the server had asked for
// it, and a server answering late would then deliver an empty message.
struct Sockets {
  std::vector<curl_socket_t> open;
  void cutOff() const {
    for (curl_socket_t s : open) ::shutdown(s, SHUT_RDWR);
  }
};

curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
  const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (s != CURL_SOCKET_BAD) static_cast<Sockets*>(user)->open.push_back(s);
  return s;
}

int closeSocket(void* user, curl_socket_t s) {
  auto& open = static_cast<Sockets*>(user)->open;
  open.erase(std::remove(open.begin(), open.end(), s), open.end());
  return ::close(s);
}

// Which recipients the server turned down: the library goes on past them
// without saying which, so each RCPT and its reply are followed in the
// dialogue. Only a command's verb is looked at: AUTH carries the password.
struct RecipientReplies {
  const QStringList* recipients = nullptr;
  int awaited = -1;  // the recipient whose reply is awaited; -1: none
  int asked = 0;     // RCPT commands so far, sent in the order of the list
  QByteArray partial;
  QStringList refused;
};

int followDialogue(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* r = static_cast<RecipientReplies*>(user);
  if (type == CURLINFO_HEADER_OUT) {
    r->partial.clear();
    r->awaited = (size >= 8 && qstrnicmp(data, "RCPT TO:", 8) == 0) ? r->asked++ : -1;
  } else if (type == CURLINFO_HEADER_IN && r->awaited >= 0) {
    r->partial.append(data, qsizetype(size));
    qsizetype end = 0;
    while (r->awaited >= 0 && (end = r->partial.indexOf('\n')) >= 0) {
      const QByteArray line = r->partial.left(end).trimmed();
      r->partial.remove(0, end + 1);
      // A reply's last line has no '-' after its code.
      if (line.size() < 3 || (line.size() > 3 && line[3] == '-')) continue;
      if (line[0] != '2') r->refused.append(r->recipients->value(r->awaited));
      r->awaited = -1;
    }
  }
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The library calls no progress function while it looks up a host name, so
// a plain blocking perform would ignore the cancel for as long as the name
// server keeps silent. This loop looks at the cancel flag several times a second.
CURLcode performCancellable(CURL* c, const Sockets& sockets, const std::atomic<bool>& cancel) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  bool done = false;
  while (!cancel.load()) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    const CURLMsg* message = curl_multi_info_read(multi.get(), &left);
    if (message && message->msg == CURLMSG_DONE) {
      result = message->data.result;
      done = true;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, 200, nullptr);
  }
  // Given up: nothing more goes to the server, whatever state the dialogue is in.
  if (!done) sockets.cutOff();
  curl_multi_remove_handle(multi.get(), c);
  return result;
}

QString withoutSecret(QString text, const QString& secret) {
  if (!secret.isEmpty()) text.replace(secret, QStringLiteral("***"));
  return text;
}

struct Attempt {
  CURLcode code = CURLE_OK;
  long response = 0;
  curl_off_t uploaded = 0;
  QString error;
  QStringList refused;
};

Attempt attempt(const SmtpJob& job, const SmtpEndpoint& endpoint, const std::atomic<bool>& cancel) {
  Attempt result;
  // Before the handle: its connections close through these.
  Sockets sockets;
  RecipientReplies replies;
  replies.recipients = &job.recipients;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    result.code = CURLE_FAILED_INIT;
    result.error = QStringLiteral("mail library could not start");
    return result;
  }
  CURL* c = curl.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};

  const QByteArray url = smtpUrl(endpoint);
  if (url.isEmpty()) {
    result.code = CURLE_URL_MALFORMAT;
    result.error = QStringLiteral("not a valid mail server: %1").arg(endpoint.host);
    return result;
  }
  const QByteArray from = job.from.toUtf8();
  std::unique_ptr<curl_slist, SlistDeleter> recipients;
  for (const QString& r : job.recipients)
    recipients.reset(curl_slist_append(recipients.release(), r.toUtf8().constData()));
  std::unique_ptr<curl_slist, SlistDeleter> resolve;
  QByteArray resolveEntry;
  if (!endpoint.address.isEmpty()) {
    resolveEntry =
        endpoint.host.toUtf8() + ":" + QByteArray::number(endpoint.port) + ":" + endpoint.address.toUtf8();
    resolve.reset(curl_slist_append(nullptr, resolveEntry.constData()));
  }
  const QByteArray user = job.userName.toUtf8();
  const QByteArray password = job.password.toUtf8();
  const QByteArray caFile = job.caFile.toLocal8Bit();
  Upload upload{&job.message, 0};

  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A host name lookup still running when the send is given up is left to
  // finish on its own instead of being waited for.
  curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  if (resolve) curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  // One refused address must not cost the others their alert.
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(job.message.size()));
  if (job.login) {
    // Credentials travel only inside TLS: without STARTTLS the send fails
    // before anything is said about the user.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  } else {
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  }
  if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(job.connectTimeoutMs));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(job.totalTimeoutMs));
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((job.totalTimeoutMs + 999) / 1000));
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkCancel);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, openSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &sockets);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &sockets);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, followDialogue);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

  result.code = performCancellable(c, sockets, cancel);
  result.refused = replies.refused;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.response);
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &result.uploaded);
  if (result.code != CURLE_OK) {
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    result.error = withoutSecret(
        detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result.code)) : detail, job.password);
    if (!result.refused.isEmpty() && result.refused.size() == job.recipients.size())
      result.error =
          QStringLiteral("every recipient was refused: %1").arg(result.refused.join(QStringLiteral(", ")));
  }
  return result;
}

}  // namespace

QByteArray smtpUrl(const SmtpEndpoint& endpoint) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return {};
  QString host = endpoint.host;
  QByteArray zone;
  if (host.contains(u':')) {
    const qsizetype percent = host.indexOf(u'%');
    if (percent >= 0) {
      zone = QUrl::toPercentEncoding(host.mid(percent + 1));
      host.truncate(percent);
    }
    host = u'[' + host + u']';
  }
  // The library checks the host; the scope it takes as it stands, hence
  // encoded here.
  const bool built =
      curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) == CURLUE_OK &&
      curl_url_set(url.get(), CURLUPART_HOST, host.toUtf8().constData(), 0) == CURLUE_OK &&
      (zone.isEmpty() || curl_url_set(url.get(), CURLUPART_ZONEID, zone.constData(), 0) == CURLUE_OK) &&
      curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(endpoint.port).constData(), 0) == CURLUE_OK;
  char* text = nullptr;
  if (!built || curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return {};
  const QByteArray out(text);
  curl_free(text);
  return out;
}

SmtpOutcome deliverSmtp(const SmtpJob& job, const std::atomic<bool>& cancel) {
  SmtpOutcome outcome;
  if (job.endpoints.isEmpty()) {
    outcome.error = QStringLiteral("no mail server");
    return outcome;
  }
  if (job.recipients.isEmpty()) {
    outcome.error = QStringLiteral("no recipient");
    return outcome;
  }
  // An empty sender would go out as the null sender that only bounces may use.
  if (job.from.isEmpty()) {
    outcome.error = QStringLiteral("no sender");
    return outcome;
  }
  for (int i = 0; i < job.endpoints.size(); ++i) {
    const Attempt a = attempt(job, job.endpoints[i], cancel);
    if (a.code == CURLE_OK) {
      outcome.ok = true;
      outcome.endpointIndex = i;
      outcome.error.clear();
      outcome.refused = a.refused;
      return outcome;
    }
    if (i == 0 || a.response >= 500) {
      outcome.endpointIndex = i;
      outcome.error = a.error;
      outcome.refused = a.refused;
    }
    // The next server is tried only when this one neither refused for good
    // (5xx) nor received any of the message, so nothing arrives twice.
    if (a.response >= 500 || a.uploaded > 0 || cancel.load()) break;
  }
  return outcome;
}
