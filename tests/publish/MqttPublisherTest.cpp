/*
 * Checks that MqttPublisher delivers readings to a local test broker, as seen by test subscribers
 * on the "ostrela/#" and "homeassistant/#" topics. State, availability and discovery config must
 * be retained, live readings must arrive in order, a label change must retire the old sensor, and
 * an abrupt end must leave a retained "offline" will. Other tests cover queueing and reconnecting
 * while the broker is absent, restarted, killed, replaced by a peer sending garbage, guarded by a
 * password or by TLS, and the case where the socket gets a descriptor number of 1024 or more.
 * WarningCapture records the publisher's warnings, and LowDescriptorsTaken forces high socket
 * numbers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "publish/MqttPublisher.h"
#include "support/MailTestPeers.h"
#include "support/MqttTestPeers.h"

using mqtttest::Broker;
using mqtttest::Received;
using mqtttest::Subscriber;

namespace {

// Topics the publisher uses for the default "Lab" label; the label appears as one topic segment
// and, with an "ostrela_" prefix, as the discovery object id.
const QString StateTopic = QStringLiteral("ostrela/Lab/state");
const QString AvailabilityTopic = QStringLiteral("ostrela/Lab/availability");
const QString SensorConfigTopic = QStringLiteral("homeassistant/sensor/ostrela_Lab/temperature/config");
const QString AlarmConfigTopic = QStringLiteral("homeassistant/binary_sensor/ostrela_Lab/alarm/config");

// Builds a reading with a fixed time so payloads can be compared exactly; for 21.5 °C the
// Fahrenheit value is 21.5 * 9 / 5 + 32 = 70.7.
PublishedReading reading(double celsius, const QString& label = QStringLiteral("Lab")) {
  PublishedReading r;
  r.celsius = celsius;
  r.fahrenheit = celsius * 9 / 5 + 32;
  // A zone offset of 3600 seconds makes the published time end in "+01:00".
  r.time = QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3), QTimeZone(3600));
  r.status = QStringLiteral("reading");
  r.label = label;
  return r;
}

// Reads the "celsius" member of a JSON payload; a payload that does not parse gives 0.
double celsiusOf(const Received& r) {
  return QJsonDocument::fromJson(r.payload).object().value("celsius").toDouble();
}

MqttSettings settingsFor(int port) {
  MqttSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = port;
  return s;
}

// Every publisher in these tests uses the same host name argument, "testhost".
std::unique_ptr<MqttPublisher> makePublisher(const MqttSettings& s, const MqttCredentials& c = {}) {
  return std::make_unique<MqttPublisher>(s, c, QStringLiteral("testhost"));
}

// Collects the warnings the publisher writes to standard error, from any thread.
class WarningCapture {
 public:
  // Only one capture can be active at a time, because the static current_ points at the newest
  // one; the handler it replaces is kept so messages are still passed on.
  WarningCapture() {
    current_ = this;
    previous_ = qInstallMessageHandler(&WarningCapture::handle);
  }
  // Puts back the handler that was active before this capture.
  ~WarningCapture() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  // Counts the captured warnings that contain part as a substring.
  int count(const QString& part) const {
    std::lock_guard lock(mutex_);
    return int(lines_.filter(part).size());
  }
  QString all() const {
    std::lock_guard lock(mutex_);
    return lines_.join(u'\n');
  }

 private:
  // Only QtWarningMsg lines are kept, under the lock because the publisher may warn from another
  // thread; the previous handler is called after the lock is released, so every message still
  // reaches standard error.
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
      std::lock_guard lock(current_->mutex_);
      if (type == QtWarningMsg) current_->lines_.append(text);
    }
    current_->previous_(type, context, text);
  }

  static inline WarningCapture* current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  QStringList lines_;
};

// Takes every descriptor number below `floor`, so the next socket opened gets
// a number at or above it; gives them back, and the old limit, at the end.
class LowDescriptorsTaken {
 public:
  // Raises the soft open-file limit to at least floor + 200, capped at the hard limit; for a floor
  // of 1024 and a large hard limit that gives 1224, room for numbers below the floor plus new
  // sockets above it.
  explicit LowDescriptorsTaken(int floor) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit raised = saved_;
    raised.rlim_cur =
        std::max<rlim_t>(saved_.rlim_cur, std::min<rlim_t>(saved_.rlim_max, rlim_t(floor) + 200));
    // If the limit cannot be raised, nothing is taken and nextFree() shows that the floor was not
    // reached.
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) return;
    // O_CLOEXEC and F_DUPFD_CLOEXEC keep the taken descriptors out of any child process.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0) return;
    taken_.push_back(null);
    for (;;) {
      // F_DUPFD with a minimum of 0 returns the lowest free number, so repeating it fills every
      // gap below the floor in turn.
      const int fd = ::fcntl(null, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) break;
      // The first duplicate at or above the floor is not needed: it is closed, and taking stops.
      if (fd >= floor) {
        ::close(fd);
        break;
      }
      taken_.push_back(fd);
    }
  }
  // Closes every taken descriptor, then puts back the saved limit.
  ~LowDescriptorsTaken() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  // The number the next descriptor opened would get.
  static int nextFree() {
    // Opens and at once closes a descriptor to learn the lowest free number; a value below 0 means
    // the open failed.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd;
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

class MqttPublisherTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE inside a helper only returns from the helper, so the calling test goes on after a
  // failed start.
  void startBroker(const mqtttest::BrokerOptions& options = {}) {
    const QString error = broker.start(options);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  }
  void subscribe(Subscriber& sub, const mqtttest::SubscriberOptions& options = {}) {
    // Subscribes to both topic trees the publisher writes under.
    const QString error = sub.start(broker.port(), {"ostrela/#", "homeassistant/#"}, options);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  }

  Broker broker;
};

TEST_F(MqttPublisherTest, StateAvailabilityAndDiscoveryAreRetainedThenReadingsFlowLive) {
  startBroker();
  auto publisher = makePublisher(settingsFor(broker.port()));
  PublishedReading first = reading(21.5);
  first.alarm = true;
  publisher->publish(first);
  // The first acknowledgement shows the broker holds the state before the late subscriber joins.
  ASSERT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 1; }));

  // A subscriber that comes later still finds everything, flagged retained.
  Subscriber late;
  subscribe(late);
  // Each of the four topics must be delivered with the retained flag set to a subscriber that
  // joined afterwards.
  for (const QString& topic : {StateTopic, AvailabilityTopic, SensorConfigTopic, AlarmConfigTopic}) {
    SCOPED_TRACE(topic.toStdString());
    EXPECT_TRUE(late.waitFor(topic, [](const Received& r) { return r.retained; }));
  }
  const Received state = late.on(StateTopic).first();
  const QJsonObject o = QJsonDocument::fromJson(state.payload).object();
  EXPECT_EQ(o["celsius"].toDouble(), 21.5);
  EXPECT_EQ(o["fahrenheit"].toDouble(), 70.7);
  EXPECT_EQ(o["alarm"], QJsonValue(true));
  EXPECT_EQ(o["time"].toString(), "2026-12-13T01:02:03+01:00");
  EXPECT_EQ(late.on(AvailabilityTopic).first().payload, "online");
  EXPECT_EQ(
      QJsonDocument::fromJson(late.on(SensorConfigTopic).first().payload).object()["state_topic"].toString(),
      StateTopic);

  // These three readings are sent while the subscriber is connected, so they arrive as live, not
  // retained, messages.
  for (double c : {22.0, 22.5, 23.0}) publisher->publish(reading(c));
  ASSERT_TRUE(late.waitFor(StateTopic, [](const Received& r) { return celsiusOf(r) == 23.0; }));
  QList<double> live;
  // The retained copy delivered on subscribing is left out, leaving only the live readings.
  for (const Received& r : late.on(StateTopic))
    if (!r.retained) live.append(celsiusOf(r));
  EXPECT_EQ(live, (QList<double>{22.0, 22.5, 23.0})) << "in order, each once";
}

TEST_F(MqttPublisherTest, GoodbyeSaysOfflineAndANewLabelIsANewSensor) {
  startBroker();
  Subscriber sub;
  subscribe(sub);
  auto publisher = makePublisher(settingsFor(broker.port()));
  publisher->publish(reading(20.0));
  ASSERT_TRUE(sub.waitFor(AvailabilityTopic, [](const Received& r) { return r.payload == "online"; }));

  // A new label starts a new sensor; the space in "Cold room" becomes an underscore in its topics.
  publisher->publish(reading(20.5, QStringLiteral("Cold room")));
  ASSERT_TRUE(sub.waitFor(QStringLiteral("ostrela/Cold_room/state"),
                          [](const Received& r) { return celsiusOf(r) == 20.5; }));
  EXPECT_TRUE(sub.waitFor(AvailabilityTopic, [](const Received& r) { return r.payload == "offline"; }))
      << "the old sensor is no longer fed";
  EXPECT_TRUE(sub.waitFor(QStringLiteral("homeassistant/sensor/ostrela_Cold_room/temperature/config"),
                          [](const Received&) { return true; }));
  // The old sensor's session says goodbye before the new one speaks: a reading
  // handed to a session that is ending may be lost with it.
  const QList<Received> all = sub.messages();
  // Returns the index of the first message on topic, matching payload unless payload is empty, or
  // -1 if there is none.
  const auto firstOf = [&](const QString& topic, const QByteArray& payload) {
    for (qsizetype i = 0; i < all.size(); ++i)
      if (all[i].topic == topic && (payload.isEmpty() || all[i].payload == payload)) return i;
    return qsizetype(-1);
  };
  EXPECT_LT(firstOf(AvailabilityTopic, "offline"), firstOf(QStringLiteral("ostrela/Cold_room/state"), {}));

  // Destroying the publisher ends the new sensor's session with "offline" as well.
  publisher.reset();
  EXPECT_TRUE(sub.waitFor(QStringLiteral("ostrela/Cold_room/availability"),
                          [](const Received& r) { return r.payload == "offline"; }));
}

TEST_F(MqttPublisherTest, TheDeviceModelNamesTheKindOfThermometerReadAndFollowsIt) {
  startBroker();
  Subscriber sub;
  subscribe(sub);
  auto publisher = makePublisher(settingsFor(broker.port()));
  auto modelIs = [](const QString& model) {
    return [model](const Received& r) {
      return QJsonDocument::fromJson(r.payload).object()["device"].toObject()["model"].toString() == model;
    };
  };
  PublishedReading r = reading(20.0);
  // A reading with no model set is described as the serial port's DS1621.
  publisher->publish(r);  // no kind given: the serial port's DS1621
  EXPECT_TRUE(sub.waitFor(SensorConfigTopic, modelIs(QStringLiteral("DS1621 thermometer"))));

  // Another port choice reads a 1-Wire thermometer: the device says so at once.
  r.model = QStringLiteral("DS18B20 thermometer (1-Wire)");
  publisher->publish(r);
  EXPECT_TRUE(sub.waitFor(SensorConfigTopic, modelIs(r.model)));
  EXPECT_TRUE(sub.waitFor(AlarmConfigTopic, modelIs(r.model)));
}

// Runs only as the child process of the last-will test, which kills it.
TEST(MqttPublisherChild, PublishesUntilKilled) {
  // The port is read from the environment; unset it gives 0, and the test is skipped when it runs
  // in the normal suite.
  const int port = qEnvironmentVariableIntValue("OSTRELA_MQTT_CHILD_PORT");
  if (port == 0) GTEST_SKIP() << "the last-will test starts this as its child";
  auto publisher = makePublisher(settingsFor(port));
  publisher->publish(reading(19.0));
  ASSERT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 1; }));
  // The parent waits for this line, printed only after the first acknowledgement, so the session
  // is known to be up.
  std::puts("READY");
  std::fflush(stdout);
  // The condition is never met, so the child stays alive for up to 60 seconds unless it is killed
  // first.
  mqtttest::waitFor([] { return false; }, 60000);
}

TEST_F(MqttPublisherTest, AbruptEndLeavesTheLastWill) {
  startBroker();
  Subscriber sub;
  subscribe(sub);
  QProcess child;
  // Makes sure the child does not outlive this test process.
  mqtttest::dieWithParent(child);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("OSTRELA_MQTT_CHILD_PORT"), QString::number(broker.port()));
  child.setProcessEnvironment(env);
  // Runs this same test binary, limited to the child test.
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MqttPublisherChild.*"});
  // Stops waiting as soon as the child either reports READY or exits; the next assertion tells the
  // two apart.
  ASSERT_TRUE(mqtttest::waitFor([&] {
    return child.readAllStandardOutput().contains("READY") || child.state() == QProcess::NotRunning;
  }));
  ASSERT_EQ(child.state(), QProcess::Running);
  ASSERT_TRUE(sub.waitFor(AvailabilityTopic, [](const Received& r) { return r.payload == "online"; }));

  // Killing the process gives no chance of a clean disconnect, so only the broker's last will can
  // report "offline".
  child.kill();
  child.waitForFinished(5000);
  EXPECT_TRUE(sub.waitFor(AvailabilityTopic, [](const Received& r) { return r.payload == "offline"; }));
  Subscriber late;
  subscribe(late);
  EXPECT_TRUE(late.waitFor(AvailabilityTopic, [](const Received& r) {
    return r.retained && r.payload == "offline";
  })) << "the will is retained";
}

TEST_F(MqttPublisherTest, BrokerAbsentAtStartGetsTheNewestQueuedReadings) {
  // The port is reserved but nothing listens on it yet, so the publisher starts without a broker.
  const int port = broker.reservePort();
  auto publisher = makePublisher(settingsFor(port));
  // Fifty more readings than the queue holds: the 50 oldest are dropped, and the newest
  // QueueCapacity readings are kept.
  const int total = int(MqttPublisher::QueueCapacity) + 50;
  for (int i = 1; i <= total; ++i) publisher->publish(reading(i));
  EXPECT_FALSE(publisher->connected());
  EXPECT_EQ(publisher->queued(), MqttPublisher::QueueCapacity);
  EXPECT_EQ(publisher->dropped(), 50u);

  startBroker();
  ASSERT_TRUE(
      mqtttest::waitFor([&] { return publisher->acknowledged() == MqttPublisher::QueueCapacity; }, 20000))
      << "connected " << publisher->connected() << " acknowledged " << publisher->acknowledged() << " queued "
      << publisher->queued();
  Subscriber late;
  subscribe(late);
  ASSERT_TRUE(late.waitFor(StateTopic, [](const Received&) { return true; }));
  // The last reading published was total, so the retained state must carry that value.
  EXPECT_EQ(celsiusOf(late.on(StateTopic).first()), double(total)) << "the retained state is the newest";
}

TEST_F(MqttPublisherTest, BrokerRestartMidMonitoringLosesNothingQueued) {
  // A persistent broker and a persistent subscriber session keep messages for the subscriber
  // across the restart.
  mqtttest::BrokerOptions keeping;
  keeping.persistent = true;
  startBroker(keeping);
  Subscriber sub;
  mqtttest::SubscriberOptions away;
  away.persistent = true;
  subscribe(sub, away);
  auto publisher = makePublisher(settingsFor(broker.port()));
  publisher->publish(reading(1));
  ASSERT_TRUE(sub.waitFor(StateTopic, [](const Received& r) { return celsiusOf(r) == 1; }));

  broker.stop();
  // The readings below must be published while the publisher knows it is disconnected, so they go
  // to the queue.
  ASSERT_TRUE(mqtttest::waitFor([&] { return !publisher->connected(); }));
  for (double c : {2.0, 3.0, 4.0}) publisher->publish(reading(c));
  const QString error = broker.restart();
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  // Four acknowledgements: the first reading plus the three queued during the outage.
  ASSERT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 4; }, 30000));
  publisher->publish(reading(5));

  ASSERT_TRUE(sub.waitFor(
      StateTopic, [](const Received& r) { return celsiusOf(r) == 5; }, 30000));
  QList<double> seen;
  for (const Received& r : sub.on(StateTopic))
    if (!seen.contains(celsiusOf(r))) seen.append(celsiusOf(r));
  EXPECT_EQ(seen, (QList<double>{1, 2, 3, 4, 5}));
}

TEST_F(MqttPublisherTest, PasswordBrokerTakesTheRightPasswordOnly) {
  const mqtttest::BrokerOptions withPassword{"ostrela", "pa ss:word", {}, {}, false};
  startBroker(withPassword);
  QTemporaryDir dir;
  MqttSettings s = settingsFor(broker.port());
  s.userName = QStringLiteral("ostrela");
  s.passwordFile = dir.filePath("pw");
  {
    QFile f(s.passwordFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file's first line is the password; the trailing newline is not part of it.
    f.write("pa ss:word\n");
  }
  QString error;
  const auto credentials = readCredentials(s, &error);
  ASSERT_TRUE(credentials) << error.toStdString();
  auto publisher = makePublisher(s, *credentials);
  publisher->publish(reading(18.0));
  ASSERT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 1; }));
  Subscriber sub;
  subscribe(sub, {"ostrela", "pa ss:word", {}, false});
  EXPECT_TRUE(sub.waitFor(StateTopic, [](const Received& r) { return celsiusOf(r) == 18.0; }));

  // A wrong password and the label "Other" keep this publisher's topics apart from the accepted
  // one's.
  auto wrong = makePublisher(s, {QStringLiteral("ostrela"), "guess"});
  wrong->publish(reading(99.0, QStringLiteral("Other")));
  EXPECT_TRUE(mqtttest::waitFor([&] { return wrong->refused(); }));
  // A refused publisher never has a reading acknowledged.
  EXPECT_EQ(wrong->acknowledged(), 0u);
}

TEST_F(MqttPublisherTest, CredentialsTravelOverTlsCheckedAgainstTheCaFile) {
  const QString cert = SmtpTestServer::certificateFile();
  ASSERT_FALSE(cert.isEmpty()) << "openssl could not make a certificate";
  // The test certificate is used both as the broker's certificate and, below, as the CA file that
  // trusts it.
  startBroker({"ostrela", "secret", cert, SmtpTestServer::keyFile(), false});
  MqttSettings s = settingsFor(broker.port());
  s.tls = true;
  s.caFile = cert;
  auto publisher = makePublisher(s, {QStringLiteral("ostrela"), "secret"});
  publisher->publish(reading(17.0));
  EXPECT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 1; }));

  // Without trusting the broker's certificate nothing is sent.
  s.caFile.clear();
  // Without a CA file the publisher cannot verify the broker's self-made certificate.
  auto untrusting = makePublisher(s, {QStringLiteral("ostrela"), "secret"});
  untrusting->publish(reading(16.0, QStringLiteral("Other")));
  Subscriber sub;
  subscribe(sub, {"ostrela", "secret", cert, false});
  // Waiting for the trusted reading also gives the untrusting publisher time to try to connect.
  ASSERT_TRUE(sub.waitFor(StateTopic, [](const Received& r) { return celsiusOf(r) == 17.0; }));
  EXPECT_FALSE(untrusting->connected());
  // The one reading it was given stays queued, unsent.
  EXPECT_EQ(untrusting->queued(), 1u);
}

TEST_F(MqttPublisherTest, TlsBrokerKilledOutrightIsReconnectedAndGetsWhatWasQueued) {
  const QString cert = SmtpTestServer::certificateFile();
  ASSERT_FALSE(cert.isEmpty()) << "openssl could not make a certificate";
  startBroker({{}, {}, cert, SmtpTestServer::keyFile(), false});
  MqttSettings s = settingsFor(broker.port());
  s.tls = true;
  s.caFile = cert;
  // Installed before the publisher exists so every warning it writes is seen.
  WarningCapture warnings;
  auto publisher = makePublisher(s);
  publisher->publish(reading(1));
  ASSERT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 1; }));

  // The broker is killed outright, so the TLS connection drops without a clean close.
  broker.kill();
  // Loss is reported once, not once for each failed reconnect attempt.
  ASSERT_TRUE(mqtttest::waitFor([&] { return warnings.count("lost the broker") == 1; }))
      << warnings.all().toStdString();
  EXPECT_FALSE(publisher->connected());
  for (double c : {2.0, 3.0}) publisher->publish(reading(c));
  const QString error = broker.restart();
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();

  ASSERT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 3; }, 40000))
      << warnings.all().toStdString();
  Subscriber late;
  subscribe(late, {{}, {}, cert, false});
  // The retained state is the last queued reading, 3.
  ASSERT_TRUE(late.waitFor(StateTopic, [](const Received& r) { return r.retained && celsiusOf(r) == 3; }));
  EXPECT_EQ(warnings.count("lost the broker"), 1) << warnings.all().toStdString();
  // The return is reported once as well.
  EXPECT_EQ(warnings.count("is back"), 1) << warnings.all().toStdString();
}

TEST_F(MqttPublisherTest, PeerAnsweringGarbageIsRetriedUntilTheRealBrokerTakesOver) {
  // The port is reserved and then taken by a plain TCP server that sends HTTP error text instead
  // of MQTT.
  const int port = broker.reservePort();
  QTcpServer impostor;
  ASSERT_TRUE(impostor.listen(QHostAddress::LocalHost, quint16(port)));
  QList<QTcpSocket*> answered;
  QObject::connect(&impostor, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* c = impostor.nextPendingConnection()) {
      // Twenty copies are written at once so the publisher gets plenty of data that is not MQTT.
      c->write(QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n").repeated(20));
      answered.append(c);
    }
  });
  WarningCapture warnings;
  auto publisher = makePublisher(settingsFor(port));
  publisher->publish(reading(1));
  // A second connection shows that the protocol error did not end the publisher.
  ASSERT_TRUE(mqtttest::waitFor([&] { return answered.size() >= 2; }, 20000)) << warnings.all().toStdString();
  for (double c : {2.0, 3.0}) publisher->publish(reading(c));
  // Closes the impostor and frees its sockets, leaving the port for the real broker.
  impostor.close();
  qDeleteAll(answered);

  // The broker is started with restart(), as no earlier start() was made in this test.
  const QString error = broker.restart();
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  // The first reading and the two queued while the impostor answered: three acknowledgements.
  ASSERT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 3; }, 40000))
      << warnings.all().toStdString();
  Subscriber late;
  subscribe(late);
  ASSERT_TRUE(late.waitFor(StateTopic, [](const Received& r) { return r.retained && celsiusOf(r) == 3; }));
  // Repeated failures give one "cannot reach" warning and one "is back" warning.
  EXPECT_EQ(warnings.count("cannot reach the broker"), 1) << warnings.all().toStdString();
  EXPECT_EQ(warnings.count("is back"), 1) << warnings.all().toStdString();
}

TEST_F(MqttPublisherTest, SocketNumberedAbove1023StillPublishes) {
  startBroker();
  Subscriber sub;
  subscribe(sub);
  // Taken after the broker and mosquitto_sub started, and not inherited: only
  // this process runs short of low numbers.
  LowDescriptorsTaken taken(1024);
  // If the limit could not be raised, the next socket would not reach 1024, so the test stops
  // here.
  ASSERT_GE(LowDescriptorsTaken::nextFree(), 1024) << "could not raise the open-file limit past 1024";

  WarningCapture warnings;
  auto publisher = makePublisher(settingsFor(broker.port()));
  publisher->publish(reading(21.0));
  ASSERT_TRUE(mqtttest::waitFor([&] { return publisher->acknowledged() == 1; }))
      << warnings.all().toStdString();
  publisher->publish(reading(21.5));
  EXPECT_TRUE(sub.waitFor(StateTopic, [](const Received& r) { return celsiusOf(r) == 21.5; }));
  // No warning at all may be written while publishing from the high-numbered socket.
  EXPECT_EQ(warnings.all(), QString());
}

}  // namespace
