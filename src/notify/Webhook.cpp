/*
 * Turns notices into webhook requests, either a compact JSON object or ntfy-style plain text with
 * Title, Priority and Tags headers. It also parses a url= list and checks each entry, and decides
 * from the HTTP status and attempt count whether and when to retry.
 */
#include "notify/Webhook.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

QString noticeEventName(NoticeEvent event) {
  switch (event) {
    case NoticeEvent::AlarmRaised:
      return QStringLiteral("alarm_raised");
    case NoticeEvent::AlarmCleared:
      return QStringLiteral("alarm_cleared");
    case NoticeEvent::SensorLost:
      return QStringLiteral("sensor_lost");
    case NoticeEvent::SensorBack:
      return QStringLiteral("sensor_back");
  }
  // Reached only for a value outside the four named events, which gives an empty name.
  return {};
}

std::optional<WebhookFormat> webhookFormat(const QString& text) {
  if (text.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0) return WebhookFormat::Json;
  if (text.compare(QLatin1String("ntfy"), Qt::CaseInsensitive) == 0) return WebhookFormat::Ntfy;
  return std::nullopt;
}

QString shownUrl(const QUrl& url) {
  QUrl shown;
  shown.setScheme(url.scheme());
  shown.setHost(url.host());
  shown.setPort(url.port());
  return shown.toString();
}

QList<QUrl> webhookUrls(const QString& text, QString* problem) {
  // Any run of commas and whitespace counts as one separator, so "a, b  c" gives three parts;
  // empty parts are skipped.
  static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
  QList<QUrl> urls;
  const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QUrl url(parts[i], QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
      // The problem names a usable host via shownUrl; otherwise it names the entry's 1-based
      // position, such as "URL 3", never its path, query or credentials.
      if (problem)
        *problem = QStringLiteral("URL %1 is not an http:// or https:// address with a host")
                       .arg(url.isValid() && !url.host().isEmpty() ? shownUrl(url) : QString::number(i + 1));
      // A single bad entry rejects the whole list.
      return {};
    }
    urls.append(url);
  }
  // Blank text gives no URLs and this problem; problem may be null wherever it is used.
  if (urls.isEmpty() && problem) *problem = QStringLiteral("an http:// or https:// address");
  return urls;
}

namespace {

// A header value that cannot end the header early: no line breaks or other
// control characters; text beyond ASCII as an RFC 2047 encoded word.
QByteArray headerText(const QString& text) {
  QString clean;
  // Control characters, CR and LF among them, become spaces, so a sensor name cannot inject a
  // header line.
  for (QChar c : text) clean.append(c.category() == QChar::Other_Control ? u' ' : c);
  const QByteArray utf8 = clean.toUtf8();
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; });
  return ascii ? utf8 : "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

// An absent value becomes JSON null, so the key is always present.
QJsonValue number(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

}  // namespace

WebhookRequest webhookRequest(const Notice& notice, const QUrl& url, WebhookFormat format) {
  WebhookRequest request;
  request.url = url;
  const QString event = noticeEventName(notice.event);
  request.what = QStringLiteral("%1: %2").arg(notice.sensor, event);
  if (format == WebhookFormat::Json) {
    request.contentType = "application/json";
    const QJsonObject body{{"sensor", notice.sensor},
                           {"event", event},
                           {"value_celsius", number(notice.celsius)},
                           {"limit_celsius", number(notice.limitCelsius)},
                           {"time", notice.time.toUTC().toString(Qt::ISODateWithMs)},
                           {"message", notice.text}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
  }
  request.contentType = "text/plain; charset=utf-8";
  request.body = notice.text.toUtf8();
  // alarm_raised and sensor_lost are sent with high priority and a warning tag; the other two are
  // sent at default priority with a check mark.
  const bool bad = notice.event == NoticeEvent::AlarmRaised || notice.event == NoticeEvent::SensorLost;
  // For example, sensor "Cellar" with AlarmRaised gives the title "Cellar: alarm raised".
  const QString title = notice.sensor + QStringLiteral(": ") + QString(event).replace(u'_', u' ');
  request.headers = {{"Title", headerText(title)},
                     {"Priority", bad ? "high" : "default"},
                     {"Tags", bad ? "warning,thermometer" : "white_check_mark,thermometer"}};
  return request;
}

std::optional<std::chrono::milliseconds> webhookRetryDelay(int attempt, long status) {
  if (status >= 200 && status < 300) return std::nullopt;
  const bool passing = status == 0 || status == 408 || status == 429 || status >= 500;
  // Statuses such as 404 or 3xx are given up at once. For example, attempt 3 ending with 503 waits
  // 1000 << 2 = 4000 ms, and attempt 5 always gives up.
  if (!passing || attempt >= WebhookAttempts) return std::nullopt;
  // 1, 2, 4, 8 s: a receiver restarting gets half a minute.
  return std::chrono::milliseconds(1000LL << (attempt - 1));
}
