/*
 * Checks readServiceConfig against configuration files written into a temporary directory: each
 * test writes text through the fixture's write(), reads it back with the second argument true or
 * false, and inspects the reading's problems list and its config. Each problem is a string of the
 * form path:line: text, which the table-driven tests split on ':' to recover every problem's line
 * number in order. Together the cases pin down the defaults, names read in any case, quoting and
 * comments, how [sensor NAME] sections take the plain sections, the webhook and [http] settings,
 * and that no report repeats a password.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "service/ServiceConfig.h"

namespace {

// Each test gets a fresh temporary directory, so files written by one test never reach another;
// write() puts text into a file there and hands back its path.
class ServiceConfigTest : public ::testing::Test {
 protected:
  // Opening with WriteOnly truncates an earlier file of the same name, so a test may rewrite
  // ostrela.conf many times. A failed open is only a non-fatal failure and the path is still
  // returned, so the test goes on and shows what the reader then says. The file is closed when f
  // leaves scope, so its bytes are on disk before the caller reads the path.
  QString write(const QByteArray& text, const QString& name = QStringLiteral("ostrela.conf")) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  }
  // Removed with its files when the fixture is destroyed.
  QTemporaryDir dir;
};

TEST_F(ServiceConfigTest, ReadsEverySectionIntoTheSettingsThePanelsTake) {
  // A two-line password file: the expectation below shows only the first line, s3cret, becomes the
  // password.
  const QString password = write("s3cret\nsecond line\n", QStringLiteral("mail-password"));
  // The leading comment, the comment after input=C and the blank line before [alarm] must all be
  // ignored, and the empty max= must be kept as an empty value rather than reported.
  const QString file = write(
      "; a service in the cellar\n"
      "[monitor]\n"
      "source=simulated:4.5\n"
      "rate=30\n"
      "title=Cellar\n"
      "decimals=1\n"
      "input=C   ; the panel's C to F\n"
      "log=daily\n"
      "remote=client:pi.local\n"
      "\n"
      "[alarm]\n"
      "enabled=true\n"
      "min=-2.5\n"
      "max=\n"
      "unit=F\n"
      "delay=120\n"
      "[mail]\n"
      "enabled=true\n"
      "server=smtp.example.org:587\n"
      "from=cellar@example.org\n"
      "to=a@example.org, b@example.org\n"
      "username=cellar\n"
      "password_file=" +
      password.toUtf8() +
      "\n"
      "[mqtt]\n"
      "host=127.0.0.1\n"
      "port=18830\n");
  // true means the file was asked for, so a file that could not be read would be a problem; none
  // is expected here.
  const ServiceConfigReading r = readServiceConfig(file, true);
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();
  const ServiceConfig& c = r.config;
  EXPECT_EQ(c.source, "simulated:4.5");
  EXPECT_EQ(c.rate, 30);
  EXPECT_EQ(c.title, "Cellar");
  EXPECT_EQ(c.decimals, 1);
  // input=C is kept as a flag, false for Celsius, just as unit=F under [alarm] sets
  // thresholdsFahrenheit to true.
  EXPECT_FALSE(c.inputFahrenheit);
  EXPECT_EQ(c.log, ServiceConfig::Log::Daily);
  EXPECT_EQ(c.remote, ServiceConfig::Remote::Client);
  EXPECT_EQ(c.remoteHost, "pi.local");
  EXPECT_TRUE(c.alarmEnabled);
  // Thresholds are kept as the text written, -2.5 stays "-2.5", not converted to a number.
  EXPECT_EQ(c.min, "-2.5");
  EXPECT_EQ(c.max, "");
  EXPECT_TRUE(c.thresholdsFahrenheit);
  EXPECT_EQ(c.delay, 120);
  EXPECT_TRUE(c.mailEnabled);
  EXPECT_EQ(c.server, "smtp.example.org:587");
  // The recipient list is kept as one string, commas and spaces included.
  EXPECT_EQ(c.to, "a@example.org, b@example.org");
  EXPECT_EQ(c.userName, "cellar");
  EXPECT_EQ(c.password, "s3cret");
  EXPECT_EQ(c.mqtt.host, "127.0.0.1");
  EXPECT_EQ(c.mqtt.port, 18830);
}

// With false a missing file is no problem and every field keeps its default; with true the same
// missing file gives exactly one problem, which names the file.
TEST_F(ServiceConfigTest, DefaultsWithoutAFileUnlessTheFileWasAskedFor) {
  const QString missing = dir.filePath(QStringLiteral("none.conf"));
  const ServiceConfigReading usual = readServiceConfig(missing, false);
  EXPECT_TRUE(usual.problems.isEmpty());
  EXPECT_EQ(usual.config.source, "");
  // The default rate is 1 when nothing sets it.
  EXPECT_EQ(usual.config.rate, 1);
  EXPECT_EQ(usual.config.log, ServiceConfig::Log::Off);
  EXPECT_FALSE(usual.config.alarmEnabled);
  // Without an [mqtt] section, MQTT counts as not enabled.
  EXPECT_FALSE(usual.config.mqtt.enabled());

  const ServiceConfigReading asked = readServiceConfig(missing, true);
  ASSERT_EQ(asked.problems.size(), 1);
  EXPECT_TRUE(asked.problems[0].contains(u"none.conf")) << asked.problems[0].toStdString();
}

// A bare [monitor] gives lost_after 300 and hysteresis 0.5; lost_after=60 in [monitor] and
// hysteresis=0.25 in [alarm] replace them without a problem.
TEST_F(ServiceConfigTest, KeepingWatchAndTheHysteresisHaveDefaultsAndTakeValues) {
  const ServiceConfigReading defaults = readServiceConfig(write("[monitor]\n"), true);
  EXPECT_EQ(defaults.config.lostAfter, 300);
  EXPECT_EQ(defaults.config.hysteresis, 0.5);
  const ServiceConfigReading set =
      readServiceConfig(write("[monitor]\nlost_after=60\n[alarm]\nhysteresis=0.25\n"), true);
  ASSERT_TRUE(set.problems.isEmpty()) << set.problems.join(u' ').toStdString();
  EXPECT_EQ(set.config.lostAfter, 60);
  EXPECT_EQ(set.config.hysteresis, 0.25);
}

// The limits compare as numbers: equal ones are a valid alarm, as on the desktop.
TEST_F(ServiceConfigTest, LimitsCompareAsNumbers) {
  // One pair of limits and whether alarm validation must accept them.
  const struct {
    const char* min;
    const char* max;
    bool valid;
  } cases[] = {{"20", "20", true}, {"20.5", "20.50", true}, {"-5", "-4.9", true},
               {"9", "10", true},  {"10", "9.99", false},   {"-4.9", "-5", false}};
  // Each pass rewrites the same ostrela.conf, since write() truncates, so only the current pair is
  // read.
  for (const auto& c : cases) {
    const ServiceConfigReading r = readServiceConfig(
        write(QByteArray("[alarm]\nenabled=true\nmin=") + c.min + "\nmax=" + c.max + "\n"), true);
    // Valid means no problems at all. 20..20 and 20.5..20.50 pass because the limits are equal as
    // numbers, not as text; 10..9.99 and -4.9..-5 fail because max lies below min.
    EXPECT_EQ(r.problems.isEmpty(), c.valid)
        << c.min << ".." << c.max << ": " << r.problems.join(u' ').toStdString();
  }
}

// What a careful reader takes as meant: quotes around a value before its
// comment, lines that end in CR alone, a comment after a section header, and
// a '%' in the file's own name.
TEST_F(ServiceConfigTest, ReadsWhatWasPlainlyMeant) {
  // Lines end in CR alone. The comment after the header, the double quotes around source and the
  // single quotes around a title that holds ';' must all be read as meant: the quotes are dropped
  // and a ';' inside them starts no comment.
  const ServiceConfigReading quoted =
      readServiceConfig(write("[monitor] ; the cellar\rsource=\"simulated:4\" ; USB\rtitle='A; B'\r"), true);
  ASSERT_TRUE(quoted.problems.isEmpty()) << quoted.problems.join(u'\n').toStdString();
  EXPECT_EQ(quoted.config.source, "simulated:4");
  EXPECT_EQ(quoted.config.title, "A; B");

  // The file name holds %1 and %2; the problem must start with the path exactly as written, then
  // ":2:", then the section and the offending line. rate=2 is rejected, as the bad-rate case below
  // also shows.
  const QString percent = write("[monitor]\nrate=2\n", QStringLiteral("100%1%2.conf"));
  const ServiceConfigReading r = readServiceConfig(percent, true);
  ASSERT_EQ(r.problems.size(), 1);
  EXPECT_TRUE(r.problems[0].startsWith(percent + ":2: [monitor] rate=2")) << r.problems[0].toStdString();
}

TEST_F(ServiceConfigTest, SectionAndKeyNamesAreReadWithoutRegardToCase) {
  const QString password = write("s3cret\n", QStringLiteral("mail-password"));
  // [MONITOR], Rate, Title, [Mail], Password_File, [Mqtt] and HOST are all accepted. The '#' line
  // holding Rate=30 is a comment, so rate stays 5 and no repeated key is reported.
  const ServiceConfigReading r = readServiceConfig(
      write("# the cellar\n[MONITOR]\nRate=5\n# Rate=30\nTitle='Cellar'\n[Mail]\nPassword_File=" +
            password.toUtf8() + "\n[Mqtt]\nHOST=127.0.0.1\n"),
      true);
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();
  EXPECT_EQ(r.config.rate, 5);
  EXPECT_EQ(r.config.title, "Cellar");
  EXPECT_EQ(r.config.password, "s3cret");
  EXPECT_EQ(r.config.mqtt.host, "127.0.0.1");
}

// Webhooks as mail: [notify] for every sensor, a sensor's own url= or
// notify.url= over it, an empty one for none.
TEST_F(ServiceConfigTest, WebhooksAreEverySensorsUnlessItSaysOtherwise) {
  // [notify] holds a comma-separated list of two URLs with format ntfy. Sensor a takes both;
  // sensor b's notify.url= and format=json replace them; sensor c's empty url= leaves it with
  // none.
  const ServiceConfigReading r = readServiceConfig(
      write(
          "[notify]\nurl=https://ntfy.example/cellar, http://user:pw@hooks.example:8080/t?k=1\nformat=ntfy\n"
          "[sensor a]\nsource=simulated\n"
          "[sensor b]\nsource=simulated\nnotify.url=https://b.example/hook\nformat=json\n"
          "[sensor c]\nsource=simulated\nurl=\n"),
      true);
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();
  ASSERT_EQ(r.config.sensors.size(), 3);
  const WebhookSettings& a = r.config.sensors[0].notify;
  ASSERT_EQ(a.urls.size(), 2);
  // The user name written inside the second URL is parsed into the QUrl.
  EXPECT_EQ(a.urls[1].userName(), "user");
  EXPECT_EQ(a.format, WebhookFormat::Ntfy);
  const WebhookSettings& b = r.config.sensors[1].notify;
  // Sensor b's list holds its own URL only; nothing from [notify] is added to it.
  EXPECT_EQ(b.urls, QList<QUrl>{QUrl("https://b.example/hook")});
  EXPECT_EQ(b.format, WebhookFormat::Json);
  EXPECT_TRUE(r.config.sensors[2].notify.urls.isEmpty());
}

// The plain sections are every sensor's defaults, wherever they stand; a
// sensor's own keys win, its title is its name unless it has its own.
TEST_F(ServiceConfigTest, SensorsTakeThePlainSectionsAndTheirOwnKeys) {
  // The [sensor] sections come before the plain sections and still take them. cpu gets rate 30,
  // log master, min 5, unit C and the ops recipient from below, together with its own max=80 and
  // alarm.enabled=true. Freezer overrides min, max, to, title, rate and remote, and still inherits
  // from.
  const ServiceConfigReading r = readServiceConfig(write("[sensor cpu]\n"
                                                         "source=hwmon:coretemp\n"
                                                         "max=80\n"
                                                         "alarm.enabled=true\n"
                                                         "[sensor Freezer]\n"
                                                         "source=w1:28-0000012345ab\n"
                                                         "min=-30\n"
                                                         "max=-12\n"
                                                         "to=kitchen@example.org\n"
                                                         "title=Freezer in the cellar\n"
                                                         "rate=5\n"
                                                         "remote=server\n"
                                                         "remote_port=9101\n"
                                                         "[monitor]\n"
                                                         "rate=30\n"
                                                         "log=master\n"
                                                         "[alarm]\n"
                                                         "enabled=true\n"
                                                         "min=5\n"
                                                         "unit=C\n"
                                                         "[mail]\n"
                                                         "enabled=true\n"
                                                         "from=ostrela@example.org\n"
                                                         "to=ops@example.org\n"),
                                                   true);
  ASSERT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();
  ASSERT_EQ(r.config.sensors.size(), 2);
  // With [sensor] sections present, watched() is exactly the sensors list, in file order.
  EXPECT_EQ(r.config.watched(), r.config.sensors);
  const SensorConfig& cpu = r.config.sensors[0];
  const SensorConfig& freezer = r.config.sensors[1];
  EXPECT_EQ(cpu.name, "cpu");
  // No title= of its own, so the title is the section's name.
  EXPECT_EQ(cpu.title, "cpu");
  EXPECT_EQ(cpu.source, "hwmon:coretemp");
  EXPECT_EQ(cpu.rate, 30);
  EXPECT_EQ(cpu.log, SensorConfig::Log::Master);
  EXPECT_TRUE(cpu.alarmEnabled);
  // unit=C in [alarm] means the thresholds are in Celsius.
  EXPECT_FALSE(cpu.thresholdsFahrenheit);
  EXPECT_EQ(cpu.min, "5");
  EXPECT_EQ(cpu.max, "80");
  EXPECT_EQ(cpu.to, "ops@example.org");
  EXPECT_EQ(cpu.remote, SensorConfig::Remote::Off);
  EXPECT_EQ(freezer.name, "Freezer");
  EXPECT_EQ(freezer.title, "Freezer in the cellar");
  EXPECT_EQ(freezer.rate, 5);
  EXPECT_EQ(freezer.min, "-30");
  EXPECT_EQ(freezer.max, "-12");
  EXPECT_EQ(freezer.to, "kitchen@example.org");
  EXPECT_EQ(freezer.from, "ostrela@example.org");
  EXPECT_EQ(freezer.remote, SensorConfig::Remote::Server);
  EXPECT_EQ(freezer.remotePort, 9101);

  // Without [sensor] sections the plain sections are the one sensor, unnamed.
  const ServiceConfigReading plain =
      readServiceConfig(write("[monitor]\nsource=simulated\ntitle=Rack\n"), true);
  // watched() yields one sensor built from the plain sections, with an empty name and the title
  // from [monitor].
  ASSERT_EQ(plain.config.watched().size(), 1);
  EXPECT_EQ(plain.config.watched()[0].name, "");
  EXPECT_EQ(plain.config.watched()[0].title, "Rack");
}

// One malformed file and what readServiceConfig must report about it.
struct BadCase {
  const char* name;
  QByteArray text;
  QList<int> lines;     // every problem's line, in order
  const char* mention;  // a word the first problem must name
};

TEST_F(ServiceConfigTest, EveryProblemIsListedWithItsLineNumber) {
  const QList<BadCase> cases{
      {"unknown section", "[monitor]\nrate=5\n[sensors]\nport=1\n", {3}, "[sensors]"},
      {"unknown key", "[monitor]\n\nspeed=5\n", {3}, "speed"},
      {"unknown mqtt key", "[mqtt]\nhost=h\nqos=2\n", {3}, "qos"},
      {"key before a section", "rate=5\n", {1}, "rate"},
      {"no equals sign", "[alarm]\nhunter2\n", {2}, "KEY=VALUE"},
      {"bad rate", "[monitor]\nrate=2\n", {2}, "rate"},
      {"bad decimals", "[monitor]\ndecimals=5\n", {2}, "decimals"},
      {"bad input", "[monitor]\ninput=K\n", {2}, "input"},
      {"bad log", "[monitor]\nlog=weekly\n", {2}, "log"},
      {"client without host", "[monitor]\nremote=client:\n", {2}, "remote"},
      {"bad source", "[monitor]\nsource=simulated:warm\n", {2}, "simulated"},
      {"bad threshold", "[alarm]\nmin=1-2\n", {2}, "min"},
      {"threshold too long", "[alarm]\nmax=123456789\n", {2}, "max"},
      {"bad delay", "[alarm]\ndelay=-5\n", {2}, "delay"},
      {"bad flag", "[alarm]\nenabled=yes please\n", {2}, "enabled"},
      {"alarm without thresholds", "[alarm]\nunit=C\nenabled=true\n", {3}, "min"},
      {"max below min", "[alarm]\nmin=30\nmax=10\nenabled=true\n", {3}, "max"},
      {"no time to be lost", "[monitor]\nlost_after=0\n", {2}, "lost_after"},
      {"lost after a fraction", "[monitor]\nlost_after=2.5\n", {2}, "lost_after"},
      {"negative hysteresis", "[alarm]\nhysteresis=-1\n", {2}, "hysteresis"},
      {"hysteresis in words", "[alarm]\nhysteresis=half\n", {2}, "hysteresis"},
      {"mail without recipients", "[mail]\nenabled=true\nfrom=a@b.c\n", {2}, "to="},
      {"inline mail password", "[mail]\nusername=u\npassword=hunter2\n", {3}, "password_file"},
      {"inline mqtt password", "[mqtt]\npassword=hunter2\n", {2}, "password_file"},
      {"unreadable password file", "[mail]\npassword_file=/nonexistent/pw\n", {2}, "password_file"},
      {"bad mqtt port", "[mqtt]\nhost=h\n\nport=99999\n", {4}, "port"},
      {"several at once", "[monitor]\nrate=7\n[alarm]\nunit=X\n[extra]\na=b\n", {2, 4, 5}, "rate"},
      // Only the first of a key or section would count: a later one is no silent change.
      {"repeated key", "[monitor]\nrate=5\nRATE=30\n", {3}, "line 2"},
      {"repeated section", "[monitor]\nrate=5\n[Monitor]\nrate=30\ntitle=x\n", {3}, "line 1"},
      {"repeated inline password", "[mail]\npassword=hunter2\npassword=hunter2\n", {2, 3}, "password_file"},
      // Text that cannot be what was meant.
      {"text after a section", "[monitor] x\nrate=5\n", {1}, "followed by text"},
      {"an unclosed section", "[monitor\nrate=5\n", {1}, "closing ]"},
      {"a CR inside a value", "[alarm]\nmax=1\r2\n", {3}, "KEY=VALUE"},
      {"a control character", "[alarm]\nmin=50\x1b\n", {2}, "control character"},
      {"bytes that are not UTF-8", "[monitor]\ntitle=Caf\xe9\n", {2}, "UTF-8"},
      {"an address lost to a comment", "[mail]\nto=a@x.org; b@y.org\n", {2}, "b@y.org"},
      {"a lone minus", "[alarm]\nmin=-\n", {2}, "min"},
      {"a lone point", "[alarm]\nmax=.\n", {2}, "max"},
      {"minus and point", "[alarm]\nmax=-.\n", {2}, "max"},
      {"a minus inside", "[alarm]\nmax=0-5\n", {2}, "max"},
      {"tls in words", "[mqtt]\nhost=h\ntls=nope\n", {3}, "tls"},
      {"a host list", "[mqtt]\nhost=a,b\n", {2}, "host"},
      {"keepalive in words", "[mqtt]\nhost=h\nkeepalive=abc\n", {3}, "keepalive"},
      // Several sensors: each its own name, source, log file, server port and MQTT name.
      {"sensor without a name", "[sensor]\nsource=simulated\n", {1}, "name"},
      {"sensor without a source", "[sensor a]\nrate=5\n", {1}, "source="},
      {"two sensors of one name",
       "[sensor a]\nsource=simulated\n[Sensor A]\nsource=simulated\n",
       {3},
       "line 1"},
      {"one MQTT name",
       "[sensor a b]\nsource=simulated\n[sensor a_b]\nsource=simulated\n[sensor a/b]\nsource=simulated\n",
       {3, 5, 5},
       "MQTT"},
      {"one log file",
       "[monitor]\nlog=master\n[sensor a]\nsource=simulated\ntitle=Rack\n[sensor "
       "b]\nsource=simulated\ntitle=Rack\ntitle=Other\n",
       {8, 9},
       "log file"},
      {"one server port",
       "[monitor]\nremote=server\n[sensor a]\nsource=simulated\nremote_port=9100\n"
       "[sensor b]\nsource=simulated\nremote_port=9100\n",
       {8},
       "9100"},
      {"a server without its port", "[sensor a]\nsource=simulated\nremote=server\n", {1}, "remote_port"},
      {"whose enabled", "[sensor a]\nsource=simulated\nenabled=true\n", {3}, "alarm.enabled"},
      {"unknown sensor key", "[sensor a]\nsource=simulated\nalarm.rate=5\nport=2\n", {3, 4}, "alarm.rate"},
      {"a sensor's own bad value", "[sensor a]\nsource=simulated\nmax=hot\n", {3}, "[sensor a] max=hot"},
      {"a sensor's alarm without limits",
       "[alarm]\nenabled=true\nmax=30\n[sensor a]\nsource=simulated\nmax=\n",
       {2},
       "[sensor a] [alarm] enabled=true needs"},
      // Webhooks: a problem never repeats the URL's secrets.
      {"a webhook that is no web address", "[notify]\nurl=ftp://hunter2@example.org/x\n", {2}, "url="},
      {"a webhook without a host", "[notify]\nurl=https:///hunter2\n", {2}, "url="},
      {"the second webhook bad", "[notify]\nurl=https://a.example/x, hunter2\n", {2}, "URL 2"},
      {"a webhook format", "[notify]\nurl=https://a.example/\nformat=slack\n", {3}, "json or ntfy"},
      {"a sensor's bad webhook",
       "[sensor a]\nsource=simulated\nnotify.url=mailto:x\n",
       {3},
       "[sensor a] url="},
      {"a source that no sensor reads",
       "[monitor]\nsource=simulated\n[sensor a]\nsource=simulated\n",
       {2},
       "[sensor]"},
  };
  for (const BadCase& c : cases) {
    // Puts the case's name on any failure inside this pass.
    SCOPED_TRACE(c.name);
    // Every case rewrites the same ostrela.conf and asks for it, so a missing file is never what
    // is being reported.
    const ServiceConfigReading r = readServiceConfig(write(c.text), true);
    QList<int> lines;
    // A problem reads path:line: text, so the second ':'-separated field is the line number.
    for (const QString& p : r.problems) lines.append(p.section(u':', 1, 1).toInt());
    EXPECT_EQ(lines, c.lines) << r.problems.join(u'\n').toStdString();
    // Asserted after the line comparison, so a wrong list is shown first, and before problems[0]
    // is indexed.
    ASSERT_FALSE(r.problems.isEmpty());
    EXPECT_TRUE(r.problems[0].contains(QLatin1String(c.mention))) << r.problems[0].toStdString();
    // A password never appears in a report.
    EXPECT_FALSE(r.problems.join(u' ').contains(u"hunter2"));
  }
}

}  // namespace

namespace {

TEST_F(ServiceConfigTest, HttpSectionListensWhereItsAddressesSay) {
  const QString token = write("t0ken-value\n", QStringLiteral("http-token"));
  // Owner-only permissions are set before any case reads the token file.
  QFile::setPermissions(token, QFile::ReadOwner | QFile::WriteOwner);
  const struct {
    QByteArray http;
    QList<ListenAddress> listen;
    QByteArray token;
    bool allowAnyone;
  } cases[] = {
      {"[http]\n", {{"127.0.0.1", 9107}}, "", false},
      {"[http]\nlisten=127.0.0.1:9200\nlisten=[::1]:9200\n", {{"127.0.0.1", 9200}, {"::1", 9200}}, "", false},
      {"[http]\nlisten=0.0.0.0:9107\ntoken_file=" + token.toUtf8() + "\n",
       {{"0.0.0.0", 9107}},
       "t0ken-value",
       false},
      {"[http]\nlisten=[::]:9107\nallow_anyone=true\n", {{"::", 9107}}, "", true},
  };
  // Each case adds its [http] text after a [monitor] section that has a source.
  for (const auto& c : cases) {
    const ServiceConfigReading r = readServiceConfig(write("[monitor]\nsource=simulated\n" + c.http), true);
    ASSERT_TRUE(r.problems.isEmpty()) << c.http.toStdString() << r.problems.join(u'\n').toStdString();
    EXPECT_TRUE(r.config.http.enabled);
    // The brackets of an IPv6 listen= are not part of the host: [::1]:9200 becomes host ::1, port
    // 9200.
    EXPECT_EQ(r.config.http.addresses(), c.listen) << c.http.toStdString();
    // The token is the file's content without its trailing newline.
    EXPECT_EQ(r.config.http.token, c.token);
    EXPECT_EQ(r.config.http.allowAnyone, c.allowAnyone);
  }
  // Without an [http] section nothing is served.
  const ServiceConfigReading none = readServiceConfig(write("[monitor]\nsource=simulated\n"), true);
  EXPECT_FALSE(none.config.http.enabled) << "no [http], nothing served";
}

TEST_F(ServiceConfigTest, HttpProblemsNameTheirLine) {
  // A file holding only a newline counts as holding no token.
  const QString empty = write("\n", QStringLiteral("empty-token"));
  const struct {
    QByteArray http;
    QString problem;  // on line 3, the first line after [http]
  } cases[] = {
      {"listen=192.168.1.5:9107\n", "reachable from other machines"},
      {"listen=[::]:9107\n", "reachable from other machines"},
      {"listen=localhost:9107\n", "such as 127.0.0.1:9107"},
      {"listen=127.0.0.1\n", "such as 127.0.0.1:9107"},
      {"listen=127.0.0.1:0\n", "1 to 65535"},
      {"listen=[::1]:99999\n", "1 to 65535"},
      {"allow_anyone=yes\n", "true or false"},
      {"port=9107\n", "unknown key port in [http]"},
      {"token_file=" + empty.toUtf8() + "\n", "holds no token"},
      {"token_file=/nonexistent/token\n", "cannot be read"},
  };
  for (const auto& c : cases) {
    const QString file = write("[monitor]\nsource=simulated\n[http]\n" + c.http);
    const ServiceConfigReading r = readServiceConfig(file, true);
    ASSERT_EQ(r.problems.size(), 1) << c.http.toStdString() << r.problems.join(u'\n').toStdString();
    EXPECT_TRUE(r.problems[0].startsWith(file + QStringLiteral(":4: "))) << r.problems[0].toStdString();
    EXPECT_TRUE(r.problems[0].contains(c.problem)) << r.problems[0].toStdString();
  }
  const ServiceConfigReading twice = readServiceConfig(
      write("[http]\nlisten=127.0.0.1:9107\nlisten=127.0.0.1:9107\nallow_anyone=true\nallow_anyone=false\n"),
      true);
  ASSERT_EQ(twice.problems.size(), 2) << twice.problems.join(u'\n').toStdString();
  EXPECT_TRUE(twice.problems[0].contains(":3: [http] listen=127.0.0.1:9107 is listed twice"));
  EXPECT_TRUE(twice.problems[1].contains(":5: [http] allow_anyone= repeats line 4"));
}

}  // namespace
