/*
 * Combines the configuration file and the --mqtt option into the settings and credentials that
 * publishing uses, or into nothing. Each step that refuses appends a note ending in "; not
 * publishing" and stops. Config-file problems are prefixed with the file path, and a password-file
 * warning is noted while publishing still goes ahead. `notes` must not be null.
 */
#include "publish/MqttSetup.h"

std::optional<MqttSetup> mqttSetup(const QString& configFile, const std::optional<QString>& mqttOption,
                                   QStringList* notes) {
  QStringList problems;
  MqttSetup setup{loadMqttSettings(configFile, &problems), {}};
  // These problems were already repaired with defaults while loading, so they are noted without
  // stopping.
  for (const QString& p : problems) notes->append(configFile + QStringLiteral(": ") + p);
  if (mqttOption) {
    const auto hostAndPort = parseHostAndPort(*mqttOption);
    // A malformed option stops publishing even when the file alone would be valid.
    if (!hostAndPort) {
      notes->append(
          QStringLiteral("--mqtt expects HOST or HOST:PORT, not \"%1\"; not publishing").arg(*mqttOption));
      return std::nullopt;
    }
    setup.settings.host = hostAndPort->host;
    // A port of zero from the option keeps the file's port.
    if (hostAndPort->port) setup.settings.port = hostAndPort->port;
  }
  if (!setup.settings.enabled()) return std::nullopt;
  if (const QString problem = settingsProblem(setup.settings); !problem.isEmpty()) {
    notes->append(problem + QStringLiteral("; not publishing"));
    return std::nullopt;
  }
  QString error;
  QString warning;
  const auto credentials = readCredentials(setup.settings, &error, &warning);
  if (!credentials) {
    notes->append(error + QStringLiteral("; not publishing"));
    return std::nullopt;
  }
  if (!warning.isEmpty()) notes->append(warning);
  setup.credentials = *credentials;
  return setup;
}
