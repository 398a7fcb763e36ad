#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Something a person watching a sensor wants to hear of at once.
enum class NoticeEvent { AlarmRaised, AlarmCleared, SensorLost, SensorBack };

// Its name in notices: "alarm_raised", "alarm_cleared", "sensor_lost", "sensor_back".
QString noticeEventName(NoticeEvent event);

struct Notice {
  QString sensor;  // the sensor's name, or its title for the one sensor of a plain file
  NoticeEvent event = NoticeEvent::AlarmRaised;
  std::optional<double> celsius;       // the reading that caused it, when there is one
  std::optional<double> limitCelsius;  // the limit crossed, for an alarm
  QDateTime time;
  QString text;  // what the journal says of it, for a person
};
