#pragma once

#include <QString>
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
// libmosquitto's own network thread and reconnects by itself with back-off;
// connecting and disconnecting happen on a helper thread, so no call here
// waits for the network. Readings wait in a bounded queue while the broker
// is away.
class MqttPublisher final : public Publisher {
 public:
  // Readings kept while the broker cannot take them: two minutes at the
  // fastest refresh rate.
  static constexpr std::size_t QueueCapacity = 100;
  // Readings sent but not yet acknowledged; the rest wait in the queue.
  static constexpr std::size_t MaxInFlight = 20;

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
  BoundedQueue<MqttMessage> queue_{QueueCapacity};
  std::set<int> readingsInFlight_;
  std::uint64_t acknowledged_ = 0;

  std::thread lifecycle_;  // the latest session switch; each switch waits for the one before
};
