#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "shared/HostAndPort.h"
#include "shared/SettingsFile.h"

// Where and how readings are published. Off while host is empty.
struct MqttSettings {
  QString host;
  int port = 0;  // 0: the standard port, 8883 with TLS, else 1883
  QString clientId;
  QString topicPrefix = QStringLiteral("ostrela");
  QString discoveryPrefix = QStringLiteral("homeassistant");  // empty: no discovery messages
  QString userName;
  QString passwordFile;
  bool tls = false;
  QString caFile;  // empty with TLS: the system's certificate store
  int keepAliveSeconds = 30;

  bool enabled() const { return !host.isEmpty(); }
  bool operator==(const MqttSettings&) const = default;
  int effectivePort() const { return port > 0 ? port : (tls ? 8883 : 1883); }
};

// The per-user configuration file: ~/.config/Ostrela/ostrela.conf.
QString defaultMqttConfigFile();

// A configuration file as all its sections are read: by the settings file
// rules, where ';' also starts a comment after a value.
SettingsFile readConfigFile(const QString& file);

// The [mqtt] section of a configuration file; a missing file or section gives
// the defaults (publishing off). Bad values are named in `problems`.
MqttSettings loadMqttSettings(const QString& configFile, QStringList* problems = nullptr);
MqttSettings loadMqttSettings(const SettingsFile& config, QStringList* problems = nullptr);

// A literal loopback address or "localhost": credentials may go there unencrypted.
bool isLoopbackHost(const QString& host);

struct MqttCredentials {
  QString userName;
  QByteArray password;  // empty: user name only
};
// The user name and the first line of the password file. Empty with the
// reason on failure.
// A password file open to others is read, and said in `warning`.
std::optional<MqttCredentials> readCredentials(const MqttSettings& settings, QString* error,
                                               QString* warning = nullptr);

// Why these settings must not be used, or empty. Credentials travel only
// over TLS unless the broker is on this computer.
QString settingsProblem(const MqttSettings& settings);
