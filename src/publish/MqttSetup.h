#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "publish/MqttSettings.h"

struct MqttSetup {
  MqttSettings settings;
  MqttCredentials credentials;
};

// What publishing the configuration file and --mqtt=HOST[:PORT] ask for;
// nothing when publishing is off or cannot be done safely. Everything the
// user should hear about goes to `notes` (never a password).
std::optional<MqttSetup> mqttSetup(const QString& configFile, const std::optional<QString>& mqttOption,
                                   QStringList* notes);
