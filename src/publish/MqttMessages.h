#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "publish/PublishedReading.h"

struct MqttSettings;

struct MqttMessage {
  QString topic;
  QByteArray payload;
  bool retain = false;
};

// Letters, digits, '-' and '_' only; accents dropped, runs of anything else
// become one '_'. Empty when nothing is left.
QString topicSafe(const QString& text);

// SENSOR in the topics: the label made topic-safe, else the host name.
QString sensorName(const QString& label, const QString& hostName);

// ISO 8601 to the second with the UTC offset, "+00:00" rather than "Z".
QString isoTimeWithOffset(const QDateTime& time);

// The topics of one sensor.
struct SensorTopics {
  QString state;
  QString availability;
  QString sensorConfig;  // empty without discovery
  QString alarmConfig;
  QString uniqueBase;
};
SensorTopics sensorTopics(const MqttSettings& settings, const QString& sensor);

inline const QByteArray OnlinePayload = QByteArrayLiteral("online");
inline const QByteArray OfflinePayload = QByteArrayLiteral("offline");

// The retained JSON state message of a reading.
MqttMessage stateMessage(const SensorTopics& topics, const PublishedReading& reading);

// Retained discovery messages: the temperature sensor and the alarm as a
// binary sensor, on a device of `model` ("DS1621 thermometer" when empty).
QList<MqttMessage> discoveryMessages(const SensorTopics& topics, const QString& label,
                                     const QString& model = {});
