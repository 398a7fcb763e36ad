#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include "publish/BoundedQueue.h"
#include "publish/MqttMessages.h"
#include "publish/MqttSettings.h"
#include "publish/Publisher.h"

struct mosquitto;
struct mosquitto_message;

// Publishes readings to an MQTT broker with libmosquitto. The client runs on
// a network thread of its own that reconnects with back-off whatever ended
// the connection (libmosquitto's own loop gives up on TLS and protocol
// errors); connecting and disconnecting happen on a helper thread, so no call
// here waits for the network. Readings wait in a bounded queue while the
// broker is away. Losing the broker and getting it back are each said once
// on standard error.
class MqttPublisher final : public Publisher {
 public:
  // Readings kept while the broker cannot take them: two minutes at the
  // fastest refresh rate.
  static constexpr std::size_t QueueCapacity = 100;
  // Readings sent but not yet acknowledged; the rest wait in the queue.
  static constexpr std::size_t MaxInFlight = 20;
  // Waits between connection attempts double from the first to the last.
  static constexpr int FirstRetrySeconds = 1;
  static constexpr int LastRetrySeconds = 30;

  MqttPublisher(MqttSettings settings, MqttCredentials credentials, QString hostName);
  // Says "offline" and disconnects.
  ~MqttPublisher() override;

  void publish(const PublishedReading& reading) override;

  bool connected() const;
  std::size_t queued() const;
  std::size_t dropped() const;
  std::uint64_t acknowledged() const;  // readings the broker has taken
  // The broker turned the last connection down (a wrong password, say).
  bool refused() const;
  QString sensor() const { return sensor_; }

 private:
  void switchSession(const QString& label, const SensorTopics& topics);
  void runSwitch(mosquitto* next, QString label, SensorTopics topics);
  void runNetwork(mosquitto* m);
  int loopOnce(mosquitto* m, int timeoutMs);
  void wakeNetwork();
  void stopNetwork(mosquitto* m);
  void sayDownLocked(int rc);
  void pumpLocked();
  bool publishLocked(const MqttMessage& message, bool reading);

  static void onConnect(mosquitto* m, void* self, int rc);
  static void onDisconnect(mosquitto* m, void* self, int rc);
  static void onPublish(mosquitto* m, void* self, int mid);

  const MqttSettings settings_;
  const MqttCredentials credentials_;
  const QString hostName_;
  QString sensor_;  // user-interface thread only
  SensorTopics uiTopics_;

  mutable std::mutex mutex_;
  mosquitto* mosq_ = nullptr;
  bool connected_ = false;
  bool refused_ = false;
  SensorTopics topics_;
  QString label_;
  QString model_;  // of the latest reading
  BoundedQueue<MqttMessage> queue_{QueueCapacity};
  std::set<int> readingsInFlight_;
  std::uint64_t acknowledged_ = 0;
  bool everConnected_ = false;
  bool connectedThisAttempt_ = false;
  bool downSaid_ = false;  // "lost" said, "back" not yet
  // Label changes whose session has not taken over yet: readings wait for it
  // rather than leave on a session that is ending.
  int switchesPending_ = 0;
  // The ending session whose "offline" awaits the broker's acknowledgement.
  mosquitto* retiring_ = nullptr;
  int goodbyeMid_ = 0;
  bool goodbyeDone_ = false;

  std::thread network_;  // the current session's network thread
  std::atomic<bool> stopping_ = false;
  // Set before stopping_, read by the network thread once it sees stopping_.
  std::atomic<std::chrono::steady_clock::time_point> stopBy_{};
  std::condition_variable wake_;  // with mutex_: ends a wait between attempts
  int wakeFd_ = -1;               // eventfd: ends the network thread's poll() when there is more to send

  std::thread lifecycle_;  // the latest session switch; each switch waits for the one before
};
