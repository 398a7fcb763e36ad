/*
 * Checks the reading of MQTT settings: parsing HOST or HOST:PORT text, loading the [mqtt] section
 * of the settings file with defaults and problem messages, refusing credentials over plain
 * connections to hosts that are not local, and taking the password from the first line of its
 * file. Each check writes a small file to a temporary directory and compares the resulting
 * MqttSettings fields or the list of problems.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "publish/MqttSettings.h"

namespace {

// The result of open() is not checked; a file that cannot be written shows up later as missing
// settings.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
  const QString path = dir.filePath(QLatin1String(name));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return path;
}

// A port of 0 in the table means the text gave no port.
TEST(MqttSettings, HostAndPortTexts) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"broker.lan", true, "broker.lan", 0},
      {"127.0.0.1:18830", true, "127.0.0.1", 18830},
      {" 10.0.0.5:1883 ", true, "10.0.0.5", 1883},
      {"[::1]:1884", true, "::1", 1884},
      {"[::1]", true, "::1", 0},
      {"::1", true, "::1", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:12ab", false, "", 0},
      {":1883", false, "", 0},
      {"", false, "", 0},
      {"[::1", false, "", 0},
      {"[::1]x", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parseHostAndPort(QString::fromLatin1(c.text));
    ASSERT_EQ(parsed.has_value(), c.valid);
    // Host and port are compared only for valid texts.
    if (!c.valid) continue;
    EXPECT_EQ(parsed->host, QString::fromLatin1(c.host));
    EXPECT_EQ(parsed->port, c.port);
  }
}

TEST(MqttSettings, SectionIsReadWithDefaultsForWhatIsMissing) {
  QTemporaryDir dir;
  const QString ini =
      writeFile(dir, "ostrela.conf",
                "[other]\nhost=elsewhere\n"
                "[mqtt]\nhost=broker.lan   ; the broker\nclient_id=lab-pc\ntopic_prefix=/site/a/\n"
                "username=ostrela\npassword_file=/run/pw\ntls=true\nca_file=/etc/ca.pem\n");
  QStringList problems;
  const MqttSettings s = loadMqttSettings(ini, &problems);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u';').toStdString();
  EXPECT_TRUE(s.enabled());
  EXPECT_EQ(s.host, "broker.lan");
  // With tls=true and no port line, effectivePort() gives 8883.
  EXPECT_EQ(s.effectivePort(), 8883) << "TLS without a port takes the TLS port";
  EXPECT_EQ(s.clientId, "lab-pc");
  // Leading and trailing slashes are trimmed: "/site/a/" becomes "site/a".
  EXPECT_EQ(s.topicPrefix, "site/a");
  // The discovery prefix is not in the file, so it keeps its default.
  EXPECT_EQ(s.discoveryPrefix, "homeassistant");
  EXPECT_EQ(s.userName, "ostrela");
  EXPECT_EQ(s.passwordFile, "/run/pw");
  EXPECT_TRUE(s.tls);
  EXPECT_EQ(s.caFile, "/etc/ca.pem");
}

TEST(MqttSettings, SectionIsReadByTheSettingsFileRules) {
  QTemporaryDir dir;
  const QString ini = writeFile(dir, "ostrela.conf",
                                "[MQTT]\nHOST=first\nhost=second\nport=\"1884\" ; note\nclient_id='lab'\n"
                                "[mqtt]\ntopic_prefix=ignored\n");
  const MqttSettings s = loadMqttSettings(ini);
  EXPECT_EQ(s.host, "first");
  EXPECT_EQ(s.port, 1884);
  EXPECT_EQ(s.clientId, "lab");
  // topic_prefix lies in the second [mqtt] section, which is ignored, so the default stays.
  EXPECT_EQ(s.topicPrefix, "ostrela") << "only the first section of a name counts";
}

TEST(MqttSettings, MissingFileOrBadValuesLeavePublishingSafe) {
  QTemporaryDir dir;
  // A missing file gives settings with no host, so publishing is off.
  EXPECT_FALSE(loadMqttSettings(dir.filePath("absent.conf")).enabled());

  const QString ini = writeFile(dir, "bad.conf", "[mqtt]\nhost=b\nport=70000\ntopic_prefix=a/#\n");
  QStringList problems;
  const MqttSettings s = loadMqttSettings(ini, &problems);
  // Two problems: the port 70000 and the wildcard in the prefix.
  EXPECT_EQ(problems.size(), 2);
  // The rejected port leaves the plain default, 1883.
  EXPECT_EQ(s.effectivePort(), 1883);
  EXPECT_EQ(s.topicPrefix, "ostrela") << "a wildcard prefix would publish nowhere";
}

// Each value either means what it says or is named as a problem; a doubtful
// tls= leaves TLS on.
TEST(MqttSettings, DoubtfulValuesAreProblemsNotSilentDefaults) {
  const struct {
    const char* line;
    const char* problem;  // empty: none
    bool tls;
    int keepAlive;
    const char* host;
  } cases[] = {
      {"tls=no", "", false, 30, "b"},
      {"tls=off", "", false, 30, "b"},
      {"tls=yes", "", true, 30, "b"},
      {"tls=nope", "tls", true, 30, "b"},
      {"keepalive=abc", "keepalive", false, 30, "b"},
      {"keepalive=4", "keepalive", false, 30, "b"},
      {"keepalive=60", "", false, 60, "b"},
      {"port=1,883", "port", false, 30, "b"},
      {"host=a,b", "host", false, 30, ""},
      {"host=two words", "host", false, 30, ""},
      {"host=::1", "", false, 30, "::1"},
      {"host=Brokér.lan", "", false, 30, "Brokér.lan"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const QString ini = writeFile(
        dir, "m.conf",
        QByteArray("[mqtt]\nhost=b\n")
                .replace("host=b\n",
                         QByteArray(c.line).startsWith("host=") ? QByteArray() : QByteArray("host=b\n")) +
            c.line + "\n");
    QStringList problems;
    const MqttSettings s = loadMqttSettings(ini, &problems);
    if (*c.problem) {
      ASSERT_EQ(problems.size(), 1) << problems.join(u'|').toStdString();
      // Each problem text starts with the name of the key at fault.
      EXPECT_TRUE(problems[0].startsWith(QLatin1String(c.problem))) << problems[0].toStdString();
    } else {
      EXPECT_TRUE(problems.isEmpty()) << problems.join(u'|').toStdString();
    }
    EXPECT_EQ(s.tls, c.tls);
    EXPECT_EQ(s.keepAliveSeconds, c.keepAlive);
    EXPECT_EQ(s.host, QString::fromUtf8(c.host));
  }
}

TEST(MqttSettings, CredentialsOnlyOverTlsUnlessTheBrokerIsLocal) {
  struct Case {
    const char* host;
    bool tls;
    const char* user;
    bool allowed;
  };
  // No user name is allowed everywhere; with one, the host must be loopback (any 127.x.x.x
  // address, ::1 or exactly "localhost") or TLS must be on.
  const Case cases[] = {
      {"broker.lan", false, "", true},    {"broker.lan", false, "u", false},
      {"broker.lan", true, "u", true},    {"127.0.0.1", false, "u", true},
      {"127.3.4.5", false, "u", true},    {"::1", false, "u", true},
      {"localhost", false, "u", true},    {"localhost.evil.example", false, "u", false},
      {"192.168.1.2", false, "u", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " tls=" + (c.tls ? "1" : "0") + " user=" + c.user);
    MqttSettings s;
    s.host = QString::fromLatin1(c.host);
    s.tls = c.tls;
    s.userName = QString::fromLatin1(c.user);
    // settingsProblem() returns an empty string when the settings are acceptable.
    EXPECT_EQ(settingsProblem(s).isEmpty(), c.allowed) << settingsProblem(s).toStdString();
  }
}

TEST(MqttSettings, PasswordIsTheFirstLineOfItsFile) {
  QTemporaryDir dir;
  MqttSettings s;
  s.host = "127.0.0.1";
  s.userName = "ostrela";
  s.passwordFile = writeFile(dir, "pw", "s3cr et\r\nsecond line\n");
  QString error;
  const auto c = readCredentials(s, &error);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->userName, "ostrela");
  // Only the first line counts, its CR LF is stripped, and the inner space is kept.
  EXPECT_EQ(c->password, "s3cr et");

  s.passwordFile = dir.filePath("missing");
  EXPECT_FALSE(readCredentials(s, &error).has_value());
  // The error names the file that could not be read.
  EXPECT_TRUE(error.contains("missing"));
}

}  // namespace
