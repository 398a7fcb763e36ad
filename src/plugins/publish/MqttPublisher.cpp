#include "publish/MqttPublisher.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDebug>
#include <algorithm>
#include <cerrno>

namespace {

void initLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

QString defaultClientId(const QString& hostName) {
  return QStringLiteral("ostrela-%1-%2").arg(topicSafe(hostName)).arg(QCoreApplication::applicationPid());
}

}  // namespace

MqttPublisher::MqttPublisher(MqttSettings settings, MqttCredentials credentials, QString hostName)
    : settings_(std::move(settings)), credentials_(std::move(credentials)), hostName_(std::move(hostName)) {
  initLibrary();
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

MqttPublisher::~MqttPublisher() {
  std::thread last = std::move(lifecycle_);
  if (last.joinable()) last.join();
  runSwitch(nullptr, {}, {});
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void MqttPublisher::publish(const PublishedReading& reading) {
  const QString sensor = sensorName(reading.label, hostName_);
  if (sensor != sensor_) {
    sensor_ = sensor;
    uiTopics_ = sensorTopics(settings_, sensor);
    switchSession(reading.label, uiTopics_);
  }
  std::lock_guard lock(mutex_);
  // Another port choice may read another kind of thermometer: the device
  // description follows it.
  if (reading.model != model_) {
    model_ = reading.model;
    if (mosq_ && connected_ && switchesPending_ == 0)
      for (const MqttMessage& d : discoveryMessages(topics_, label_, model_)) publishLocked(d, false);
  }
  queue_.push(stateMessage(uiTopics_, reading));
  pumpLocked();
}

void MqttPublisher::switchSession(const QString& label, const SensorTopics& topics) {
  const QString clientId = settings_.clientId.isEmpty() ? defaultClientId(hostName_) : settings_.clientId;
  mosquitto* next = mosquitto_new(clientId.toUtf8().constData(), true, this);
  if (!next) return;
  mosquitto_int_option(next, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_connect_callback_set(next, &MqttPublisher::onConnect);
  mosquitto_disconnect_callback_set(next, &MqttPublisher::onDisconnect);
  mosquitto_publish_callback_set(next, &MqttPublisher::onPublish);
  // The broker says "offline" for us when we vanish without a goodbye.
  const QByteArray willTopic = topics.availability.toUtf8();
  mosquitto_will_set(next, willTopic.constData(), int(OfflinePayload.size()), OfflinePayload.constData(), 1,
                     true);
  if (!credentials_.userName.isEmpty())
    mosquitto_username_pw_set(next, credentials_.userName.toUtf8().constData(),
                              credentials_.password.isEmpty() ? nullptr : credentials_.password.constData());
  if (settings_.tls) {
    if (settings_.caFile.isEmpty())
      mosquitto_int_option(next, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    else
      mosquitto_tls_set(next, settings_.caFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr, nullptr);
  }
  // Our network thread, not libmosquitto's, drives the client.
  mosquitto_threaded_set(next, true);

  {
    std::lock_guard lock(mutex_);
    ++switchesPending_;
  }
  std::thread previous = std::move(lifecycle_);
  lifecycle_ = std::thread([this, previous = std::move(previous), next, label, topics]() mutable {
    if (previous.joinable()) previous.join();
    runSwitch(next, label, topics);
  });
}

// Ends the current session, if any, and starts `next`. Runs off the
// user-interface thread: stopping and connecting may wait on the network.
void MqttPublisher::runSwitch(mosquitto* next, QString label, SensorTopics topics) {
  mosquitto* old = nullptr;
  bool wasConnected = false;
  {
    std::lock_guard lock(mutex_);
    old = mosq_;
    wasConnected = connected_;
    mosq_ = nullptr;
    connected_ = false;
    readingsInFlight_.clear();
  }
  if (old) {
    if (wasConnected) {
      std::unique_lock lock(mutex_);
      const QByteArray topic = topics_.availability.toUtf8();
      retiring_ = old;
      goodbyeDone_ = false;
      if (mosquitto_publish(old, &goodbyeMid_, topic.constData(), int(OfflinePayload.size()),
                            OfflinePayload.constData(), 1, true) == MOSQ_ERR_SUCCESS) {
        wakeNetwork();
        // Closing while acknowledgements are on their way resets the
        // connection: the broker may then drop what it has not read yet and
        // send our will as well.
        wake_.wait_for(lock, std::chrono::seconds(3), [this] { return goodbyeDone_; });
      }
      retiring_ = nullptr;
    }
    stopNetwork(old);
    mosquitto_destroy(old);
  }
  if (!next) return;
  {
    std::lock_guard lock(mutex_);
    mosq_ = next;
    topics_ = topics;
    label_ = label;
    --switchesPending_;
  }
  network_ = std::thread([this, next] { runNetwork(next); });
}

// Connects, runs the connection until it ends for whatever reason, waits and
// connects again, until the session is stopped.
void MqttPublisher::runNetwork(mosquitto* m) {
  using namespace std::chrono;
  const QByteArray host = settings_.host.toUtf8();
  int delay = FirstRetrySeconds;
  for (;;) {
    int rc =
        mosquitto_connect_async(m, host.constData(), settings_.effectivePort(), settings_.keepAliveSeconds);
    while (rc == MOSQ_ERR_SUCCESS) {
      // After a stop the goodbye gets a moment to leave, not more.
      if (stopping_ && steady_clock::now() > stopBy_.load()) break;
      rc = loopOnce(m, 1000);
    }
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    if (connectedThisAttempt_) delay = FirstRetrySeconds;
    connectedThisAttempt_ = false;
    connected_ = false;
    sayDownLocked(rc);
    if (wake_.wait_for(lock, seconds(delay), [this] { return stopping_.load(); })) return;
    delay = std::min(delay * 2, LastRetrySeconds);
  }
}

// One turn of the client, as mosquitto_loop does it but with poll(): select()
// cannot watch a descriptor numbered 1024 or more, which a process with a
// raised open-file limit may well get.
int MqttPublisher::loopOnce(mosquitto* m, int timeoutMs) {
  const int sock = mosquitto_socket(m);
  if (sock < 0) return MOSQ_ERR_NO_CONN;
  pollfd fds[2] = {{sock, short(POLLIN | (mosquitto_want_write(m) ? POLLOUT : 0)), 0}, {wakeFd_, POLLIN, 0}};
  if (::poll(fds, wakeFd_ >= 0 ? 2 : 1, timeoutMs) < 0)
    return errno == EINTR ? MOSQ_ERR_SUCCESS : MOSQ_ERR_ERRNO;
  if (fds[1].revents & POLLIN) {
    eventfd_t drained = 0;
    ::eventfd_read(wakeFd_, &drained);
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    const int rc = mosquitto_loop_read(m, 1);
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m) < 0) return rc;
  }
  // Also when woken: a packet queued after poll() began waits to be written.
  if (mosquitto_want_write(m)) {
    const int rc = mosquitto_loop_write(m, 1);
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m) < 0) return rc;
  }
  return mosquitto_loop_misc(m);
}

void MqttPublisher::wakeNetwork() {
  if (wakeFd_ >= 0) ::eventfd_write(wakeFd_, 1);
}

void MqttPublisher::stopNetwork(mosquitto* m) {
  {
    std::lock_guard lock(mutex_);
    stopBy_ = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    stopping_ = true;
  }
  wake_.notify_all();
  mosquitto_disconnect(m);
  wakeNetwork();
  if (network_.joinable()) network_.join();
  stopping_ = false;
}

void MqttPublisher::sayDownLocked(int rc) {
  // A refusal has been said already; the user can do nothing but fix the settings.
  if (downSaid_ || refused_) return;
  downSaid_ = true;
  const QString where = QStringLiteral("%1:%2").arg(settings_.host).arg(settings_.effectivePort());
  const QString why = QString::fromUtf8(mosquitto_strerror(rc));
  if (everConnected_)
    qWarning().noquote() << QStringLiteral("MQTT: lost the broker at %1 (%2); reconnecting").arg(where, why);
  else
    qWarning().noquote()
        << QStringLiteral("MQTT: cannot reach the broker at %1 (%2); retrying").arg(where, why);
}

bool MqttPublisher::publishLocked(const MqttMessage& message, bool reading) {
  int mid = 0;
  const QByteArray topic = message.topic.toUtf8();
  const int rc = mosquitto_publish(mosq_, &mid, topic.constData(), int(message.payload.size()),
                                   message.payload.constData(), 1, message.retain);
  if (rc != MOSQ_ERR_SUCCESS) return false;
  if (reading) readingsInFlight_.insert(mid);
  wakeNetwork();
  return true;
}

void MqttPublisher::pumpLocked() {
  if (!mosq_ || !connected_ || switchesPending_ > 0) return;
  while (!queue_.empty() && readingsInFlight_.size() < MaxInFlight) {
    if (!publishLocked(queue_.front(), true)) return;  // kept for the next connection
    queue_.pop();
  }
}

void MqttPublisher::onConnect(mosquitto* m, void* self, int rc) {
  auto* p = static_cast<MqttPublisher*>(self);
  std::lock_guard lock(p->mutex_);
  if (m != p->mosq_) return;
  if (rc != 0) {
    // Said once, not at every retry; the user can do nothing but fix the settings.
    if (!p->refused_)
      qWarning().noquote() << QStringLiteral("MQTT: %1 refused the connection: %2")
                                  .arg(p->settings_.host, QString::fromUtf8(mosquitto_connack_string(rc)));
    p->refused_ = true;
    p->downSaid_ = true;
    return;
  }
  if (p->downSaid_)
    qWarning().noquote() << QStringLiteral("MQTT: the broker at %1:%2 is back")
                                .arg(p->settings_.host)
                                .arg(p->settings_.effectivePort());
  p->downSaid_ = false;
  p->everConnected_ = true;
  p->connectedThisAttempt_ = true;
  p->refused_ = false;
  p->connected_ = true;
  // Retained, so they stand for this sensor until it says otherwise.
  p->publishLocked({p->topics_.availability, OnlinePayload, true}, false);
  for (const MqttMessage& d : discoveryMessages(p->topics_, p->label_, p->model_)) p->publishLocked(d, false);
  p->pumpLocked();
}

void MqttPublisher::onDisconnect(mosquitto* m, void* self, int) {
  auto* p = static_cast<MqttPublisher*>(self);
  std::lock_guard lock(p->mutex_);
  if (m == p->mosq_) p->connected_ = false;
  if (m == p->retiring_) {
    p->goodbyeDone_ = true;
    p->wake_.notify_all();
  }
}

void MqttPublisher::onPublish(mosquitto* m, void* self, int mid) {
  auto* p = static_cast<MqttPublisher*>(self);
  std::lock_guard lock(p->mutex_);
  if (m == p->retiring_ && mid == p->goodbyeMid_) {
    p->goodbyeDone_ = true;
    p->wake_.notify_all();
  }
  if (m != p->mosq_) return;
  if (p->readingsInFlight_.erase(mid)) ++p->acknowledged_;
  p->pumpLocked();
}

bool MqttPublisher::connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

std::size_t MqttPublisher::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::size_t MqttPublisher::dropped() const {
  std::lock_guard lock(mutex_);
  return queue_.dropped();
}

std::uint64_t MqttPublisher::acknowledged() const {
  std::lock_guard lock(mutex_);
  return acknowledged_;
}

bool MqttPublisher::refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}
