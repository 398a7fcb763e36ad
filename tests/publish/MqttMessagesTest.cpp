#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimeZone>

#include "publish/BoundedQueue.h"
#include "publish/MqttMessages.h"
#include "publish/MqttSettings.h"
#include "shared/Formatting.h"
#include "support/LocaleGuard.h"

namespace {

QJsonObject json(const QByteArray& payload) { return QJsonDocument::fromJson(payload).object(); }

TEST(MqttMessages, SensorNamesAreTopicSafe) {
  struct Case {
    const char* label;
    const char* host;
    const char* sensor;
  };
  const Case cases[] = {
      {"Lab", "pc1", "Lab"},
      {"  Cold room #2 / north ", "pc1", "Cold_room_2_north"},
      {"K\xC3\xBC"
       "che",
       "pc1", "Kuche"},
      {"a+b", "pc1", "a_b"},
      {"", "lab-pc.example.org", "lab-pc"},
      {"///", "pc 1", "pc_1"},
      {"", "", "ostrela"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(sensorName(QString::fromUtf8(c.label), QString::fromUtf8(c.host)), QString::fromUtf8(c.sensor));
  }
}

TEST(MqttMessages, TimeCarriesItsOffset) {
  const QDate d(2026, 3, 9);
  const QTime t(14, 5, 7);
  EXPECT_EQ(isoTimeWithOffset(QDateTime(d, t, QTimeZone(3600))), "2026-03-09T14:05:07+01:00");
  EXPECT_EQ(isoTimeWithOffset(QDateTime(d, t, QTimeZone(-(3 * 3600 + 1800)))), "2026-03-09T14:05:07-03:30");
  EXPECT_EQ(isoTimeWithOffset(QDateTime(d, t, QTimeZone::utc())), "2026-03-09T14:05:07+00:00");
}

TEST(MqttMessages, StateMessageCarriesTheReading) {
  MqttSettings s;
  const SensorTopics topics = sensorTopics(s, "Lab");
  PublishedReading r;
  r.fahrenheit = 70.4;
  r.celsius = 21.3;
  r.fahrenheitShown = true;
  r.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(7200));
  r.status = "reading";
  r.alarm = true;
  const MqttMessage m = stateMessage(topics, r);
  EXPECT_EQ(m.topic, "ostrela/Lab/state");
  EXPECT_TRUE(m.retain);
  const QJsonObject o = json(m.payload);
  EXPECT_EQ(o["fahrenheit"].toDouble(), 70.4);
  EXPECT_EQ(o["celsius"].toDouble(), 21.3);
  EXPECT_EQ(o["unit"].toString(), QString::fromUtf8("°F"));
  EXPECT_EQ(o["time"].toString(), "2026-01-02T03:04:05+02:00");
  EXPECT_EQ(o["status"].toString(), "reading");
  EXPECT_EQ(o["alarm"], QJsonValue(true));

  r.fahrenheit.reset();
  r.fahrenheitShown = false;
  const QJsonObject failed = json(stateMessage(topics, r).payload);
  EXPECT_TRUE(failed["fahrenheit"].isNull()) << "no number is null, never a made-up 0";
  EXPECT_EQ(failed["unit"].toString(), QString::fromUtf8("°C"));
}

TEST(MqttMessages, DiscoveryDescribesTemperatureAndAlarm) {
  MqttSettings s;
  s.topicPrefix = "site/a";
  const SensorTopics topics = sensorTopics(s, "Lab");
  const auto messages = discoveryMessages(topics, "Lab");
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0].topic, "homeassistant/sensor/site_a_Lab/temperature/config");
  EXPECT_EQ(messages[1].topic, "homeassistant/binary_sensor/site_a_Lab/alarm/config");
  for (const MqttMessage& m : messages) {
    EXPECT_TRUE(m.retain);
    const QJsonObject o = json(m.payload);
    EXPECT_EQ(o["state_topic"].toString(), "site/a/Lab/state");
    EXPECT_EQ(o["availability_topic"].toString(), "site/a/Lab/availability");
    EXPECT_EQ(o["device"].toObject()["identifiers"].toArray().first().toString(), "site_a_Lab");
  }
  const QJsonObject temperature = json(messages[0].payload);
  EXPECT_EQ(temperature["device_class"].toString(), "temperature");
  EXPECT_EQ(temperature["unit_of_measurement"].toString(), QString::fromUtf8("°C"));
  EXPECT_EQ(temperature["value_template"].toString(), "{{ value_json.celsius }}");
  EXPECT_NE(temperature["unique_id"], json(messages[1].payload)["unique_id"]);

  EXPECT_EQ(temperature["device"].toObject()["model"].toString(), "DS1621 thermometer");
  for (const MqttMessage& m : discoveryMessages(topics, "Lab", "coretemp hardware monitor"))
    EXPECT_EQ(json(m.payload)["device"].toObject()["model"].toString(), "coretemp hardware monitor");

  s.discoveryPrefix.clear();
  EXPECT_TRUE(discoveryMessages(sensorTopics(s, "Lab"), "Lab").isEmpty());
}

TEST(BoundedQueue, KeepsTheNewestAndCountsWhatItDropped) {
  BoundedQueue<int> q(3);
  for (int i = 1; i <= 5; ++i) q.push(i);
  EXPECT_EQ(q.size(), 3u);
  EXPECT_EQ(q.dropped(), 2u);
  EXPECT_EQ(q.pop(), 3);
  EXPECT_EQ(q.pop(), 4);
  EXPECT_EQ(q.pop(), 5);
  EXPECT_TRUE(q.empty());
}

}  // namespace
