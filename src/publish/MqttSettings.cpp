#include "publish/MqttSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QFile>
#include <QStandardPaths>

#include "shared/PasswordFile.h"

QString defaultMqttConfigFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Ostrela/ostrela.conf");
}

namespace {

bool validPrefix(const QString& prefix) {
  return !prefix.contains(u'+') && !prefix.contains(u'#') && !prefix.contains(QChar(0));
}

QString withoutOuterSlashes(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  while (text.startsWith(u'/')) text.remove(0, 1);
  return text;
}

}  // namespace

SettingsFile readConfigFile(const QString& file) {
  return SettingsFile::read(file, {.inlineComments = true, .hashComments = true});
}

MqttSettings loadMqttSettings(const QString& configFile, QStringList* problems) {
  return loadMqttSettings(readConfigFile(configFile), problems);
}

MqttSettings loadMqttSettings(const SettingsFile& config, QStringList* problems) {
  MqttSettings s;
  auto text = [&](QStringView key, const QString& fallback) {
    return config.value(u"mqtt", key).value_or(fallback);
  };
  auto problem = [&](const QString& what) {
    if (problems) problems->append(what);
  };

  s.host = text(u"host", {});
  const QString port = text(u"port", {});
  if (!port.isEmpty()) {
    if (const auto value = parsePort(port))
      s.port = *value;
    else
      problem(QStringLiteral("port \"%1\" is not a port number").arg(port));
  }
  s.clientId = text(u"client_id", {});
  s.topicPrefix = withoutOuterSlashes(text(u"topic_prefix", s.topicPrefix));
  if (s.topicPrefix.isEmpty() || !validPrefix(s.topicPrefix)) {
    problem(QStringLiteral("topic_prefix must be a topic without + or #"));
    s.topicPrefix = MqttSettings().topicPrefix;
  }
  s.discoveryPrefix = withoutOuterSlashes(text(u"discovery_prefix", s.discoveryPrefix));
  if (!validPrefix(s.discoveryPrefix)) {
    problem(QStringLiteral("discovery_prefix must be a topic without + or #"));
    s.discoveryPrefix = MqttSettings().discoveryPrefix;
  }
  s.userName = text(u"username", {});
  s.passwordFile = text(u"password_file", {});
  // Anything but "", "0" or "false" turns TLS on, the safe side of a typing slip.
  const QString tls = text(u"tls", {});
  s.tls = !tls.isEmpty() && tls != u"0" && tls.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
  s.caFile = text(u"ca_file", {});
  bool ok = false;
  const int keepAlive = text(u"keepalive", {}).toInt(&ok);
  if (ok && keepAlive >= 5 && keepAlive <= 65535) s.keepAliveSeconds = keepAlive;
  return s;
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QByteArray text = host.toLatin1();
  in_addr v4{};
  if (::inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  // An IPv4 loopback address written as IPv6.
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::optional<MqttCredentials> readCredentials(const MqttSettings& settings, QString* error) {
  MqttCredentials c{settings.userName, {}};
  if (settings.passwordFile.isEmpty()) return c;
  const auto password = readPasswordFile(settings.passwordFile);
  if (!password) {
    if (error) *error = QStringLiteral("cannot read the password file %1").arg(settings.passwordFile);
    return std::nullopt;
  }
  c.password = *password;
  return c;
}

QString settingsProblem(const MqttSettings& settings) {
  if (!settings.enabled()) return {};
  if (!settings.passwordFile.isEmpty() && settings.userName.isEmpty())
    return QStringLiteral("a password file needs a user name");
  if (!settings.userName.isEmpty() && !settings.tls && !isLoopbackHost(settings.host))
    return QStringLiteral(
        "a user name and password are only sent over TLS: set tls=true or use a broker on this computer");
  if (settings.tls && !settings.caFile.isEmpty() && !QFile::exists(settings.caFile))
    return QStringLiteral("the CA file %1 does not exist").arg(settings.caFile);
  return {};
}
