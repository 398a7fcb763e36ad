#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "notify/Webhook.h"

namespace {

Notice raised() {
  return {"cellar",
          NoticeEvent::AlarmRaised,
          31.5,
          30.0,
          QDateTime(QDate(2026, 12, 13), QTime(20, 30, 5), QTimeZone::utc()),
          "alarm raised: Above 30°C"};
}

QByteArray header(const WebhookRequest& r, const QByteArray& name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return {};
}

}  // namespace

TEST(Webhook, JsonCarriesTheSensorTheEventTheValuesAndTheTime) {
  const WebhookRequest r = webhookRequest(raised(), QUrl("https://hooks.example/t"), WebhookFormat::Json);
  EXPECT_EQ(r.contentType, "application/json");
  const QJsonObject o = QJsonDocument::fromJson(r.body).object();
  EXPECT_EQ(o["sensor"].toString(), "cellar");
  EXPECT_EQ(o["event"].toString(), "alarm_raised");
  EXPECT_DOUBLE_EQ(o["value_celsius"].toDouble(), 31.5);
  EXPECT_DOUBLE_EQ(o["limit_celsius"].toDouble(), 30.0);
  EXPECT_EQ(o["time"].toString(), "2026-12-13T20:30:05.000Z");
  EXPECT_EQ(o["message"].toString(), "alarm raised: Above 30°C");

  Notice lost = raised();
  lost.event = NoticeEvent::SensorLost;
  lost.celsius.reset();
  lost.limitCelsius.reset();
  const QJsonObject l =
      QJsonDocument::fromJson(webhookRequest(lost, QUrl("https://h.example/"), WebhookFormat::Json).body)
          .object();
  EXPECT_EQ(l["event"].toString(), "sensor_lost");
  EXPECT_TRUE(l["value_celsius"].isNull());
  EXPECT_TRUE(l["limit_celsius"].isNull());
}

// ntfy takes the message as the body and its title from a header: a sensor
// name can neither end that header early nor break it with non-ASCII text.
TEST(Webhook, NtfyTitlesAreSafeHeaders) {
  Notice n = raised();
  n.sensor = "Küche\r\nX-Injected: 1";
  const WebhookRequest r = webhookRequest(n, QUrl("https://ntfy.example/room"), WebhookFormat::Ntfy);
  EXPECT_EQ(r.body, QByteArray("alarm raised: Above 30°C"));
  EXPECT_TRUE(r.contentType.startsWith("text/plain"));
  const QByteArray title = header(r, "Title");
  EXPECT_FALSE(title.contains('\r') || title.contains('\n'));
  ASSERT_TRUE(title.startsWith("=?UTF-8?B?")) << title.toStdString();
  const QByteArray decoded = QByteArray::fromBase64(title.mid(10, title.size() - 12));
  EXPECT_EQ(QString::fromUtf8(decoded), "Küche  X-Injected: 1: alarm raised");
  EXPECT_EQ(header(r, "Priority"), "high");

  n.sensor = "cellar";
  n.event = NoticeEvent::AlarmCleared;
  const WebhookRequest c = webhookRequest(n, QUrl("https://ntfy.example/room"), WebhookFormat::Ntfy);
  EXPECT_EQ(header(c, "Title"), "cellar: alarm cleared");
  EXPECT_EQ(header(c, "Priority"), "default");
}

TEST(Webhook, UrlsAreReadAndShownWithoutTheirSecrets) {
  struct Case {
    const char* text;
    int count;  // -1: a problem
    const char* shown;
  };
  const Case cases[] = {
      {"https://ntfy.example/cellar", 1, "https://ntfy.example"},
      {"http://user:hunter2@hooks.example:8080/T0/B1/hunter2?token=hunter2", 1, "http://hooks.example:8080"},
      {"https://a.example/x, https://b.example/y  http://c.example", 3, "https://a.example"},
      {"ftp://files.example/hunter2", -1, ""},
      {"https:///hunter2", -1, ""},
      {"hunter2", -1, ""},
      {"https://a.example/x,,hunter2 ", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QString problem;
    const QList<QUrl> urls = webhookUrls(QString::fromUtf8(c.text), &problem);
    if (c.count < 0) {
      EXPECT_TRUE(urls.isEmpty());
      EXPECT_FALSE(problem.isEmpty());
      EXPECT_FALSE(problem.contains("hunter2")) << problem.toStdString();
      continue;
    }
    ASSERT_EQ(urls.size(), c.count);
    EXPECT_EQ(shownUrl(urls[0]), c.shown);
    EXPECT_FALSE(shownUrl(urls[0]).contains("hunter2"));
  }
}

TEST(Webhook, RetriesWhatMayPassWithGrowingPausesAndStops) {
  using std::chrono::milliseconds;
  struct Case {
    int attempt;
    long status;
    std::optional<milliseconds> pause;
  };
  const Case cases[] = {
      {1, 200, std::nullopt},       {1, 204, std::nullopt},       {1, 0, milliseconds(1000)},
      {2, 500, milliseconds(2000)}, {3, 503, milliseconds(4000)}, {4, 429, milliseconds(8000)},
      {1, 408, milliseconds(1000)}, {5, 500, std::nullopt},       {1, 400, std::nullopt},
      {1, 401, std::nullopt},       {1, 404, std::nullopt},       {2, 0, milliseconds(2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attempt " << c.attempt << ", status " << c.status);
    EXPECT_EQ(webhookRetryDelay(c.attempt, c.status), c.pause);
  }
}
