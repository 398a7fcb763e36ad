/*
 * Checks mqttSetup(), which combines the settings file with an optional --mqtt HOST[:PORT] value
 * and returns either the settings to publish with or nothing. Publishing stays off with no host
 * anywhere, the option replaces only host and port, and each refusal adds exactly one note that
 * never contains the password.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "publish/MqttSetup.h"

namespace {

class MqttSetupTest : public ::testing::Test {
 protected:
  // Writes text to ostrela.conf in the temporary directory and returns its path; open failures are
  // not checked.
  QString config(const QByteArray& text) {
    QFile f(dir.filePath("ostrela.conf"));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return f.fileName();
  }
  QTemporaryDir dir;
  QStringList notes;
};

TEST_F(MqttSetupTest, OffWithoutHostAnywhere) {
  EXPECT_FALSE(mqttSetup(dir.filePath("none.conf"), std::nullopt, &notes));
  EXPECT_FALSE(mqttSetup(config("[mqtt]\ntopic_prefix=x\n"), std::nullopt, &notes));
  // Being off for lack of a host is not a problem, so no note is added.
  EXPECT_TRUE(notes.isEmpty());
}

TEST_F(MqttSetupTest, OptionOverridesHostAndPortAndKeepsTheRest) {
  const QString file = config("[mqtt]\nhost=far.example\nport=1999\ntopic_prefix=lab\n");
  auto setup = mqttSetup(file, QStringLiteral("127.0.0.1:18830"), &notes);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->settings.host, "127.0.0.1");
  EXPECT_EQ(setup->settings.effectivePort(), 18830);
  EXPECT_EQ(setup->settings.topicPrefix, "lab");

  setup = mqttSetup(file, QStringLiteral("10.1.1.1"), &notes);
  ASSERT_TRUE(setup);
  // An option without a port keeps the file's port, 1999.
  EXPECT_EQ(setup->settings.effectivePort(), 1999) << "no port in the option: the file's";

  setup = mqttSetup(dir.filePath("none.conf"), QStringLiteral("localhost"), &notes);
  ASSERT_TRUE(setup);
  // With no file and no port anywhere, the plain default, 1883, is used.
  EXPECT_EQ(setup->settings.effectivePort(), 1883);
  EXPECT_TRUE(notes.isEmpty());
}

TEST_F(MqttSetupTest, RefusalsAreExplainedWithoutThePassword) {
  QFile pw(dir.filePath("pw"));
  pw.open(QIODevice::WriteOnly);
  pw.write("hunter2\n");
  pw.close();
  struct Case {
    QByteArray conf;
    std::optional<QString> option;
    const char* note;
  };
  // The notes tell a remote host that is not TLS apart from an unreadable password file and a port
  // that is not a number.
  const Case cases[] = {
      {"[mqtt]\nhost=far.example\nusername=u\npassword_file=" + pw.fileName().toUtf8() + "\n", std::nullopt,
       "only sent over TLS"},
      {"[mqtt]\nhost=127.0.0.1\nusername=u\npassword_file=/nonexistent/pw\n", std::nullopt,
       "cannot read the password file"},
      {"", QStringLiteral("host:port"), "--mqtt expects HOST or HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    notes.clear();
    EXPECT_FALSE(mqttSetup(config(c.conf), c.option, &notes));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().contains(QLatin1String(c.note))) << notes.first().toStdString();
    // The password written to the file must never appear in a note.
    EXPECT_FALSE(notes.first().contains("hunter2"));
  }
}

}  // namespace
