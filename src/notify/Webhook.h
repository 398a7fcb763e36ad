#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>

#include "notify/Notice.h"

// How notices are written for a webhook: a JSON object, or the plain message
// with a title header that ntfy-style push services take.
enum class WebhookFormat { Json, Ntfy };

std::optional<WebhookFormat> webhookFormat(const QString& text);

// Where a sensor's notices go.
struct WebhookSettings {
  QList<QUrl> urls;
  WebhookFormat format = WebhookFormat::Json;
  bool operator==(const WebhookSettings&) const = default;
};

// The URLs of a url= value: http or https, separated by commas or spaces. A
// problem never repeats a URL's user, password, path or query.
QList<QUrl> webhookUrls(const QString& text, QString* problem);

// A URL as it may be shown: scheme, host and port only. Paths and queries of
// webhooks often carry their secret token.
QString shownUrl(const QUrl& url);

struct WebhookRequest {
  QUrl url;
  QByteArray contentType;
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QString what;  // "SENSOR: EVENT", for the journal
};

WebhookRequest webhookRequest(const Notice& notice, const QUrl& url, WebhookFormat format);

// After `attempt` tries (1 for the first) ended with HTTP `status` (0: no
// answer at all), how long to wait before the next; none: give up. Success
// is never retried, nor what the receiver refuses for good (4xx but 408 and 429).
std::optional<std::chrono::milliseconds> webhookRetryDelay(int attempt, long status);
constexpr int WebhookAttempts = 5;
