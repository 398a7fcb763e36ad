/*
 * Runs a RemoteLink and a MonitorCycle as a client of a QTcpServer on loopback. Messages written
 * to the accepted socket travel through the real client socket into the cycle. SetUp listens on a
 * free port, attaches the link, and waits both for the accept and for the client to report
 * connected; only then is served usable. The timing rules read the fake clock, which the tests
 * advance by hand.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "MonitorFakes.h"
#include "monitor/MonitorCycle.h"
#include "monitor/RemoteLink.h"
#include "remote/DirectRemote.h"
#include "sensor/SensorFactories.h"
#include "support/FakeClock.h"
#include "support/LocaleGuard.h"

using namespace std::chrono_literals;

namespace {

// The core as a client of a real server socket on loopback.
class RemoteLinkTest : public testing::Test, protected AlarmRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    views.follow(cycle);
    views.follow(link);
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    MonitorSettings s;
    s.remote = s.client = true;
    s.places = 2;
    cycle.setSettings(s);
    link.setPort(peer.serverPort());
    QSignalSpy accepted(&peer, &QTcpServer::newConnection);
    link.attach(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(accepted.wait(5000));
    // served takes the accepted socket. It is declared after peer, so it is destroyed before the
    // server.
    served.reset(peer.nextPendingConnection());
    QTRY_COMPARE_WITH_TIMEOUT(link.client().state(), QAbstractSocket::ConnectedState, 5000);
  }

  // Sends and waits until the client has the whole message.
  void send(const QByteArray& message) {
    QSignalSpy arrived(&link.client(), &RemoteClient::dataArrival);
    served->write(message);
    // A dataArrival can come before the whole message is taken, so the loop waits again while the
    // client still expects more.
    ASSERT_TRUE(arrived.wait(5000));
    while (link.client().awaitingQuiet()) ASSERT_TRUE(arrived.wait(5000));
  }

  QString statusAfter(qint64 ms) {
    clock.advanceMs(ms);
    link.statusTick();
    return views.status;
  }

  LocaleGuard english{QLocale(QLocale::English, QLocale::UnitedStates)};
  QTemporaryDir dir;
  RecordingViews views{log};
  MonitorCycle cycle{state, clock, rules, simulatedSensorFactory(20.0), dir.path(), 2ms};
  RemoteLink link{state, clock, cycle, directRemoteFactory()};
  QTcpServer peer;
  std::unique_ptr<QTcpSocket> served;
};

}  // namespace

TEST_F(RemoteLinkTest, AServersReadingRunsTheCycle) {
  // fa70.4 is 70.4 °F at one place. (70.4 − 32) × 5/9 = 21.33…, which gives 21.3 °C.
  send("fa70.4");
  ASSERT_EQ(views.readings.size(), 1);
  EXPECT_TRUE(views.readings[0].remote);
  EXPECT_EQ(views.readings[0].inputText, "70.4");
  EXPECT_EQ(cycle.shown()->shownCelsius(), 21.3);
}

// A server that sends far faster than any rate: one reading each half second
// reaches the cycle, the newest, and the others are counted.
TEST_F(RemoteLinkTest, AFloodingServerGivesTheCycleOneReadingEachHalfSecond) {
  send("b21.31");
  ASSERT_EQ(views.readings.size(), 1);
  send("b22.00");
  send("b23.00");
  // b22.00 and b23.00 arrive within MinReadingGapMs of the first. The newer one replaces the
  // older, so one reading is counted as dropped, and 23.00 is delivered once the gap has passed.
  EXPECT_EQ(views.readings.size(), 1) << "too soon after the last";
  EXPECT_EQ(link.droppedReadings(), 1);
  clock.advanceMs(RemoteLink::MinReadingGapMs);
  // The held reading is delivered from the event loop, so the test polls until it arrives.
  QTRY_COMPARE_WITH_TIMEOUT(views.readings.size(), 2, 5000);
  EXPECT_EQ(views.readings[1].inputText, "23.00");
  clock.advanceMs(RemoteLink::MinReadingGapMs);
  send("b24.00");
  ASSERT_EQ(views.readings.size(), 3) << "at its rate, at once";
  EXPECT_EQ(link.droppedReadings(), 1);
}

TEST_F(RemoteLinkTest, NothingIsTakenWhileRemoteMonitoringIsOff) {
  MonitorSettings off = cycle.settings();
  off.remote = false;
  cycle.setSettings(off);
  send("b21.31");
  EXPECT_TRUE(views.readings.isEmpty());
  EXPECT_EQ(link.client().bytesAvailable(), 6) << "left unread for when it is on again";
}

TEST_F(RemoteLinkTest, AConnectedServerThatSendsNothingShowsNoData) {
  // The status turns to "no data" exactly NoDataAfterMs after the last arrival, and each new
  // message restarts that count.
  EXPECT_EQ(statusAfter(RemoteLink::NoDataAfterMs - 1), "connected");
  EXPECT_EQ(statusAfter(1), "no data");
  send("b21.31");
  EXPECT_EQ(statusAfter(0), "connected");
  EXPECT_EQ(statusAfter(RemoteLink::NoDataAfterMs), "no data");
}
