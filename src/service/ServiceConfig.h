#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "http/HttpSettings.h"
#include "notify/Webhook.h"
#include "publish/MqttSettings.h"
#include "shared/SensorLabel.h"

// How one sensor is watched and reported: the [monitor], [alarm] and [mail]
// keys, or a [sensor NAME] section's, over the plain sections' values.
struct SensorConfig {
  enum class Log { Off, Daily, Master };
  enum class Remote { Off, Server, Client };

  QString name;  // empty: the one sensor of a file without [sensor] sections

  // [monitor]
  QString source;  // empty: the platform's first serial port
  int rate = 1;    // seconds as the panel names them: 1, 5 or 30
  QString title;
  int decimals = 2;
  bool inputFahrenheit = true;
  Log log = Log::Off;
  Remote remote = Remote::Off;
  QString remoteHost;   // the server, for a client
  int remotePort = 0;   // the server's port; 0: the program's --remote-port
  int lostAfter = 300;  // seconds without a good reading before the sensor counts as lost

  // [alarm]
  bool alarmEnabled = false;
  QString min;  // as typed into the panel; empty: none
  QString max;
  bool thresholdsFahrenheit = false;
  int delay = 0;
  double hysteresis = 0.5;  // how far back inside a limit an alert ends, in the limits' unit

  // [mail]
  bool mailEnabled = false;
  QString server;  // empty: the recipients' mail exchanger
  QString from;
  QString to;
  QString userName;
  QString passwordFile;
  QString password;  // the password file's first line, never written anywhere

  // [notify]: webhooks for alarms raised and cleared, sensors lost and back
  WebhookSettings notify;

  // How the sensor is named in notices, metrics and the API: its section's
  // name, or for the one sensor of a plain file its title, else "default".
  QString label() const { return sensorLabel(name, title); }

  bool operator==(const SensorConfig&) const = default;
};

// What the headless program monitors and reports. The plain sections are
// every sensor's defaults and, without [sensor] sections, the one sensor.
struct ServiceConfig : SensorConfig {
  QList<SensorConfig> sensors;  // the [sensor NAME] sections, in the file's order
  MqttSettings mqtt;            // [mqtt], as loadMqttSettings reads it
  HttpSettings http;            // [http]

  // The sensors to watch: the [sensor] sections, else the plain sections as one.
  QList<SensorConfig> watched() const { return sensors.isEmpty() ? QList<SensorConfig>{*this} : sensors; }

  bool operator==(const ServiceConfig&) const = default;
};

struct ServiceConfigReading {
  ServiceConfig config;
  // "FILE:LINE: what is wrong", in the order of the file; empty when usable.
  QStringList problems;
  // What is usable but should be mended, such as a password file others can read.
  QStringList warnings;
};

// The default configuration file: ~/.config/Ostrela/ostrela.conf.
QString defaultServiceConfigFile();

// Reads `file`. A missing file is a problem only when `mustExist`; otherwise
// the defaults are used.
ServiceConfigReading readServiceConfig(const QString& file, bool mustExist);
