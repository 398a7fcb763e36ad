/*
 * Reads the [mqtt] section of the configuration file into MqttSettings and checks it. Each bad
 * value is named in `problems` and replaced by a default or cleared, so loading never fails.
 * `settingsProblem` refuses combinations that are unsafe to use, and `readCredentials` reads the
 * password file. Callers are expected to check for problems before reading credentials.
 */
#include "publish/MqttSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include "shared/PasswordFile.h"

QString defaultMqttConfigFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Ostrela/ostrela.conf");
}

namespace {

bool validPrefix(const QString& prefix) {
  // '+' and '#' are MQTT wildcards, which are not allowed in a topic that is published to; NUL is
  // refused too.
  return !prefix.contains(u'+') && !prefix.contains(u'#') && !prefix.contains(QChar(0));
}

// For example, "/ostrela/" becomes "ostrela", and "//" becomes empty.
QString withoutOuterSlashes(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  while (text.startsWith(u'/')) text.remove(0, 1);
  return text;
}

// A switch as people write one; nothing for anything else. Empty is off.
std::optional<bool> switchValue(const QString& text) {
  // The match ignores case, so "Yes" and "ON" also count. A missing key reads as empty and
  // therefore as off.
  static const QStringList on{"true", "1", "yes", "on"};
  static const QStringList off{"", "false", "0", "no", "off"};
  if (on.contains(text, Qt::CaseInsensitive)) return true;
  if (off.contains(text, Qt::CaseInsensitive)) return false;
  return std::nullopt;
}

// A host name (letters, digits, '-', '.', '_') or an IPv6 address.
bool validHost(const QString& host) {
  // Unicode letters and digits are allowed. A dotted IPv4 address also matches this pattern. IPv6
  // needs the check below because of its colons.
  static const QRegularExpression name(QStringLiteral(R"(^[\p{L}\p{N}._-]+$)"));
  if (name.match(host).hasMatch()) return true;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, host.toLatin1().constData(), &v6) == 1;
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
  // A bad host is cleared, which turns publishing off rather than connecting somewhere unexpected.
  if (!s.host.isEmpty() && !validHost(s.host)) {
    problem(QStringLiteral("host \"%1\" is not a host name or an address").arg(s.host));
    s.host.clear();
  }
  const QString port = text(u"port", {});
  if (!port.isEmpty()) {
    if (const auto value = parsePort(port))
      s.port = *value;
    else
      problem(QStringLiteral("port \"%1\" is not a port number").arg(port));
  }
  s.clientId = text(u"client_id", {});
  s.topicPrefix = withoutOuterSlashes(text(u"topic_prefix", s.topicPrefix));
  // An empty prefix is refused here, unlike the discovery prefix, where empty means no discovery.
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
  const QString tls = text(u"tls", {});
  if (const auto on = switchValue(tls)) {
    s.tls = *on;
  } else {
    // Said, and on: the safe side of a typing slip.
    problem(QStringLiteral("tls \"%1\" is neither true nor false").arg(tls));
    s.tls = true;
  }
  s.caFile = text(u"ca_file", {});
  // toInt accepts a leading '+', so it is refused explicitly. A bad value leaves the default of 30
  // seconds.
  if (const QString keepAlive = text(u"keepalive", {}); !keepAlive.isEmpty()) {
    bool ok = false;
    const int seconds = keepAlive.toInt(&ok);
    if (ok && seconds >= 5 && seconds <= 65535 && !keepAlive.startsWith(u'+'))
      s.keepAliveSeconds = seconds;
    else
      problem(QStringLiteral("keepalive \"%1\" is not 5 to 65535 seconds").arg(keepAlive));
  }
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

std::optional<MqttCredentials> readCredentials(const MqttSettings& settings, QString* error,
                                               QString* warning) {
  MqttCredentials c{settings.userName, {}};
  // With no password file, the user name alone is returned with an empty password; that is not a
  // failure.
  if (settings.passwordFile.isEmpty()) return c;
  const PasswordFileReading file = readPasswordFileChecked(settings.passwordFile);
  if (!file.password) {
    if (error)
      *error = QStringLiteral("cannot read the password file %1: %2").arg(settings.passwordFile, file.why);
    return std::nullopt;
  }
  if (warning) *warning = file.warning;
  c.password = *file.password;
  return c;
}

QString settingsProblem(const MqttSettings& settings) {
  // Disabled settings are never a problem. The checks run in order, and only the first failure is
  // reported.
  if (!settings.enabled()) return {};
  if (!settings.passwordFile.isEmpty() && settings.userName.isEmpty())
    return QStringLiteral("a password file needs a user name");
  // A user name without TLS is allowed only toward a literal loopback host; a host name other than
  // "localhost" is not resolved to check.
  if (!settings.userName.isEmpty() && !settings.tls && !isLoopbackHost(settings.host))
    return QStringLiteral(
        "a user name and password are only sent over TLS: set tls=true or use a broker on this computer");
  if (settings.tls && !settings.caFile.isEmpty() && !QFile::exists(settings.caFile))
    return QStringLiteral("the CA file %1 does not exist").arg(settings.caFile);
  return {};
}
