/*
 * Posts webhook requests with libcurl, keeping one Lane per full URL, each with its own worker
 * thread and a bounded queue. A lane takes requests in order and retries each one as
 * webhookRetryDelay directs. Every result reaches the sender's signals through a queued call on
 * the owner's thread. finishPending closes the lanes and, once its bound runs out, makes them give
 * up; drained is emitted once, after every lane has gone idle.
 */
#include "CurlWebhookSender.h"

#include <curl/curl.h>

#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The error is empty only when the server answered with a 2xx status.
struct Outcome {
  long status = 0;  // 0: no answer
  QString error;
};

// Claims every byte of the response body, so libcurl reads the reply without keeping any of it.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, so setting the
// flag stops a post that is already under way.
int abortWhen(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic_bool*>(flag)->load() ? 1 : 0;
}

// On a completed exchange the status is kept, and anything outside 200–299 becomes an error. For
// example, a 404 gives "HTTP status 404" with a status of 404.
Outcome post(const WebhookRequest& request, std::chrono::milliseconds connect,
             std::chrono::milliseconds total, std::atomic_bool& abort) {
  CURL* curl = curl_easy_init();
  if (!curl) return {0, QStringLiteral("libcurl could not start a transfer")};
  const QByteArray url = request.url.toEncoded();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).constData());
  for (const auto& [name, value] : request.headers)
    headers = curl_slist_append(headers, (name + ": " + value).constData());
  // No "Expect: 100-continue" round trip for a small body.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Ostrela");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connect.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(total.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &abortWhen);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
  Outcome outcome;
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
    if (outcome.status < 200 || outcome.status >= 300)
      outcome.error = QStringLiteral("HTTP status %1").arg(outcome.status);
  } else {
    // libcurl's own texts name no URL.
    outcome.error = QString::fromUtf8(curl_easy_strerror(rc));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return outcome;
}

}  // namespace

// One URL's notices, one after the other on a thread of their own.
class CurlWebhookSender::Lane {
 public:
  Lane(CurlWebhookSender& owner, QString where)
      : owner_(owner), where_(std::move(where)), thread_([this] { run(); }) {}
  // Sets both flags: closing_ wakes run() and lets it return, and abort_ cuts the current transfer
  // short, so the join waits for one aborted post at most.
  ~Lane() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    abort_ = true;
    wake_.notify_all();
    thread_.join();
  }

  void push(const WebhookRequest& request) {
    std::lock_guard lock(mutex_);
    // Holds at most MaxWaiting requests; when full, the oldest is dropped and reported rather than
    // the newest being refused.
    if (int(queue_.size()) >= MaxWaiting) {
      const QString what = queue_.front().what;
      queue_.pop_front();
      report([=, &owner = owner_, where = where_] { emit owner.droppedOldest(what, where); });
    }
    queue_.push_back(request);
    // Marked busy under the lock before waking the thread, so laneIdle never sees an idle lane
    // that still holds work.
    idle_ = false;
    wake_.notify_all();
  }
  // No more notices: end once those held are done.
  void close() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    wake_.notify_all();
  }
  // Give up what is held, the transfer under way included.
  void giveUp() {
    abort_ = true;
    wake_.notify_all();
  }
  bool idle() {
    std::lock_guard lock(mutex_);
    return idle_;
  }

 private:
  template <class F>
  void report(F f) {
    QMetaObject::invokeMethod(&owner_, std::move(f), Qt::QueuedConnection);
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !queue_.empty() || closing_; });
      // Only closing_ can leave the queue empty here. Everything still queued is reported as
      // abandoned. After giveUp without close, abort_ stays set, so each later push is abandoned
      // in the same way.
      if (queue_.empty() || abort_) {
        for (const WebhookRequest& left : queue_)
          report(
              [=, &owner = owner_, where = where_, what = left.what] { emit owner.abandoned(what, where); });
        queue_.clear();
        idle_ = true;
        report([&owner = owner_] { owner.laneIdle(); });
        if (closing_) return;
        continue;
      }
      const WebhookRequest request = queue_.front();
      queue_.pop_front();
      // Unlocked for the whole delivery so that push, close and idle never wait on the network.
      lock.unlock();
      deliver(request);
      lock.lock();
    }
  }

  void deliver(const WebhookRequest& request) {
    for (int attempt = 1;; ++attempt) {
      const Outcome outcome = post(request, owner_.connectTimeout_, owner_.totalTimeout_, abort_);
      if (abort_) {
        report([=, &owner = owner_, where = where_] { emit owner.abandoned(request.what, where); });
        return;
      }
      // An empty result ends the request, and the attempt count goes out with it.
      const auto pause = webhookRetryDelay(attempt, outcome.status);
      if (!pause) {
        const bool ok = outcome.error.isEmpty();
        report([=, &owner = owner_, where = where_] {
          emit owner.finished(request.what, where, ok, outcome.error, attempt);
        });
        return;
      }
      std::unique_lock lock(mutex_);
      // Returns true only when abort_ is set, which cuts the pause short; otherwise the next
      // attempt follows.
      if (wake_.wait_for(lock, *pause * owner_.pauseScale_, [this] { return abort_.load(); })) {
        report([=, &owner = owner_, where = where_] { emit owner.abandoned(request.what, where); });
        return;
      }
    }
  }

  CurlWebhookSender& owner_;
  const QString where_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<WebhookRequest> queue_;
  bool closing_ = false;
  bool idle_ = true;
  std::atomic_bool abort_ = false;
  std::thread thread_;  // last: starts once the rest is ready
};

CurlWebhookSender::CurlWebhookSender(QObject* parent) : WebhookSender(parent) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlWebhookSender::~CurlWebhookSender() {
  // Joins every lane thread before the global cleanup, which must not run while transfers are
  // alive.
  lanes_.clear();
  curl_global_cleanup();
}

void CurlWebhookSender::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  connectTimeout_ = connect;
  totalTimeout_ = total;
}

void CurlWebhookSender::setPauseScale(double scale) { pauseScale_ = scale; }

void CurlWebhookSender::send(const WebhookRequest& request) {
  // Once finishPending has been called, new notices are ignored.
  if (finishing_) return;
  const QString where = shownUrl(request.url);
  // A lane per URL, secrets and all: two tokens on one host are two receivers.
  const QString key = request.url.toString(QUrl::FullyEncoded);
  auto& lane = lanes_[key];
  if (!lane) lane = std::make_unique<Lane>(*this, where);
  lane->push(request);
}

void CurlWebhookSender::finishPending(std::chrono::milliseconds bound) {
  // Only the first call closes the lanes and arms the timer. A later call can still force an
  // immediate give-up by passing a bound of zero or less.
  const bool first = !finishing_;
  finishing_ = true;
  if (first)
    for (auto& [key, lane] : lanes_) lane->close();
  const auto giveUp = [this] {
    for (auto& [key, lane] : lanes_) lane->giveUp();
  };
  if (bound.count() <= 0)
    giveUp();
  else if (first)
    QTimer::singleShot(bound, this, giveUp);
  // Covers lanes that are already idle, which will send no further laneIdle.
  laneIdle();
}

void CurlWebhookSender::laneIdle() {
  if (!finishing_ || drainedSaid_) return;
  for (auto& [key, lane] : lanes_)
    if (!lane->idle()) return;
  drainedSaid_ = true;
  // Queued, so drained arrives only after the current call has returned.
  QMetaObject::invokeMethod(this, &WebhookSender::drained, Qt::QueuedConnection);
}
