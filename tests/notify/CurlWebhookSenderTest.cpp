#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "notify/CurlWebhookSender.h"
#include "support/HttpReceiver.h"

namespace {

WebhookRequest request(const HttpReceiver& receiver, NoticeEvent event, const QString& path = "/hook") {
  const Notice n{"cellar", event, 21.0, 20.0, QDateTime::currentDateTimeUtc(), noticeEventName(event)};
  return webhookRequest(n, QUrl(receiver.url(path)), WebhookFormat::Json);
}

QString eventOf(const ReceivedRequest& r) {
  return QJsonDocument::fromJson(r.body).object()["event"].toString();
}

}  // namespace

class CurlWebhookSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sender.setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(1500));
    // Pauses of 10, 20, 40 ms instead of seconds.
    sender.setPauseScale(0.01);
  }
  CurlWebhookSender sender;
  QSignalSpy finished{&sender, &WebhookSender::finished};
};

TEST_F(CurlWebhookSenderTest, NoticesArriveOnceEachInOrder) {
  HttpReceiver receiver;
  sender.send(request(receiver, NoticeEvent::AlarmRaised));
  sender.send(request(receiver, NoticeEvent::AlarmCleared));
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 20000));
  ASSERT_EQ(receiver.requests().size(), 2);
  EXPECT_EQ(receiver.requests()[0].method, "POST");
  EXPECT_EQ(receiver.requests()[0].path, "/hook");
  EXPECT_EQ(receiver.requests()[0].headers.value("content-type"), "application/json");
  EXPECT_EQ(eventOf(receiver.requests()[0]), "alarm_raised");
  EXPECT_EQ(eventOf(receiver.requests()[1]), "alarm_cleared");
  EXPECT_TRUE(finished[0][2].toBool());
  EXPECT_EQ(finished[0][1].toString(), QStringLiteral("http://127.0.0.1:%1").arg(receiver.port()));
}

// A receiver that fails, then recovers, gets the same notice again; one that
// refuses for good or never recovers is given up after the attempts.
TEST_F(CurlWebhookSenderTest, RetriesWhatMayPassAndGivesUpOnWhatCannot) {
  struct Case {
    const char* name;
    QList<int> statuses;
    bool ok;
    int attempts;
  };
  const Case cases[] = {
      {"recovers", {500, 503, 200}, true, 3},
      {"too many requests", {429, 204}, true, 2},
      {"never recovers", {500}, false, WebhookAttempts},
      {"refused for good", {403}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReceiver receiver(c.statuses);
    finished.clear();
    sender.send(request(receiver, NoticeEvent::SensorLost));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 30000));
    EXPECT_EQ(finished[0][2].toBool(), c.ok) << finished[0][3].toString().toStdString();
    EXPECT_EQ(finished[0][4].toInt(), c.attempts);
    EXPECT_EQ(receiver.requests().size(), c.attempts);
    EXPECT_EQ(receiver.accepted().size(), c.ok ? 1 : 0);
  }
}

// A receiver that takes the request and never answers holds back only its
// own notices: the caller's thread goes on, and another URL is served.
TEST_F(CurlWebhookSenderTest, AStalledReceiverBlocksNeitherTheCallerNorOtherReceivers) {
  HttpReceiver stalled({0, 0, 0, 0, 0});
  HttpReceiver healthy;
  sender.send(request(stalled, NoticeEvent::AlarmRaised));
  sender.send(request(healthy, NoticeEvent::AlarmRaised));
  ASSERT_TRUE(QTest::qWaitFor([&] { return healthy.accepted().size() == 1; }, 20000));
  EXPECT_TRUE(finished.isEmpty() || finished[0][1].toString().contains(QString::number(healthy.port())));
  // The stalled one times out and is tried again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.requests().size() >= 2; }, 30000));
}

// At the end a bounded wait, then what is left is given up and said so;
// drained follows once.
TEST_F(CurlWebhookSenderTest, FinishingGivesUpWhatTheBoundLeaves) {
  HttpReceiver stalled({0});
  sender.setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(60000));
  QSignalSpy abandoned(&sender, &WebhookSender::abandoned);
  QSignalSpy drained(&sender, &WebhookSender::drained);
  sender.send(request(stalled, NoticeEvent::AlarmRaised));
  sender.send(request(stalled, NoticeEvent::AlarmCleared));
  ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.requests().size() == 1; }, 20000));
  sender.finishPending(std::chrono::milliseconds(200));
  ASSERT_TRUE(drained.wait(20000));
  ASSERT_EQ(abandoned.size(), 2);
  EXPECT_EQ(abandoned[0][0].toString(), "cellar: alarm_raised");
  EXPECT_EQ(abandoned[1][0].toString(), "cellar: alarm_cleared");
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_EQ(drained.size(), 1);
}

TEST_F(CurlWebhookSenderTest, WithNothingHeldTheEndIsAtOnce) {
  QSignalSpy drained(&sender, &WebhookSender::drained);
  sender.finishPending(std::chrono::milliseconds(20000));
  ASSERT_TRUE(drained.wait(5000));
}
