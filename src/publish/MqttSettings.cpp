#include "publish/MqttSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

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

MqttSettings loadMqttSettings(const QString& iniFile, QStringList* problems) {
  MqttSettings s;
  if (!QFile::exists(iniFile)) return s;
  QSettings ini(iniFile, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("mqtt"));
  auto text = [&](const char* key, const QString& fallback) {
    return ini.value(QLatin1String(key), fallback).toString().trimmed();
  };
  auto problem = [&](const QString& what) {
    if (problems) problems->append(what);
  };

  s.host = text("host", {});
  const QString port = text("port", {});
  if (!port.isEmpty()) {
    bool ok = false;
    const int value = port.toInt(&ok);
    if (ok && value > 0 && value < 65536)
      s.port = value;
    else
      problem(QStringLiteral("port \"%1\" is not a port number").arg(port));
  }
  s.clientId = text("client_id", {});
  s.topicPrefix = withoutOuterSlashes(text("topic_prefix", s.topicPrefix));
  if (s.topicPrefix.isEmpty() || !validPrefix(s.topicPrefix)) {
    problem(QStringLiteral("topic_prefix must be a topic without + or #"));
    s.topicPrefix = MqttSettings().topicPrefix;
  }
  s.discoveryPrefix = withoutOuterSlashes(text("discovery_prefix", s.discoveryPrefix));
  if (!validPrefix(s.discoveryPrefix)) {
    problem(QStringLiteral("discovery_prefix must be a topic without + or #"));
    s.discoveryPrefix = MqttSettings().discoveryPrefix;
  }
  s.userName = text("username", {});
  s.passwordFile = text("password_file", {});
  s.tls = ini.value(QStringLiteral("tls"), false).toBool();
  s.caFile = text("ca_file", {});
  bool ok = false;
  const int keepAlive = ini.value(QStringLiteral("keepalive"), s.keepAliveSeconds).toInt(&ok);
  if (ok && keepAlive >= 5 && keepAlive <= 65535) s.keepAliveSeconds = keepAlive;
  return s;
}

std::optional<HostAndPort> parseHostAndPort(const QString& text) {
  const QString t = text.trimmed();
  HostAndPort out;
  QString portText;
  if (t.startsWith(u'[')) {
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return std::nullopt;
    out.host = t.mid(1, close - 1);
    const QString rest = t.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(u':')) return std::nullopt;
      portText = rest.mid(1);
      if (portText.isEmpty()) return std::nullopt;
    }
  } else if (t.count(u':') == 1) {
    const qsizetype colon = t.indexOf(u':');
    out.host = t.left(colon);
    portText = t.mid(colon + 1);
    if (portText.isEmpty()) return std::nullopt;
  } else if (t.count(u':') > 1) {
    out.host = t;  // a bare IPv6 address
  } else {
    out.host = t;
  }
  if (out.host.isEmpty() || out.host.contains(u' ') || out.host.contains(u'/')) return std::nullopt;
  if (!portText.isEmpty()) {
    bool ok = false;
    out.port = portText.toInt(&ok);
    if (!ok || out.port <= 0 || out.port > 65535) return std::nullopt;
  }
  return out;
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
  QFile file(settings.passwordFile);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read the password file %1").arg(settings.passwordFile);
    return std::nullopt;
  }
  // The first line; its line end is not part of the password.
  QByteArray line = file.readLine(4096);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  c.password = line;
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
