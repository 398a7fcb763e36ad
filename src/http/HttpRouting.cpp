/*
 * Maps one parsed request and a status snapshot to a complete response. The header count, the
 * bearer token, the method and then an exact path match decide the answer. withHeaders adds the
 * same security headers to each answer, and refusal gives the server's own errors in that same
 * form.
 */
#include "http/HttpRouting.h"

#include "http/JsonApi.h"
#include "http/Metrics.h"
#include "http/StatusPage.h"

namespace http {

QByteArray Response::header(const QByteArray& name) const {
  for (const auto& [n, v] : headers)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// The scheme is matched case-insensitively and the rest is trimmed; an empty token never matches.
bool bearerMatches(const QByteArray& authorization, const QByteArray& token) {
  static const QByteArray scheme = "Bearer ";
  if (token.isEmpty() || authorization.size() <= scheme.size()) return false;
  if (authorization.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0) return false;
  const QByteArray given = authorization.mid(scheme.size()).trimmed();
  // Every byte of the token is compared whatever the given one holds, so the
  // time tells neither the length nor the first difference.
  unsigned char diff = given.size() == token.size() ? 0 : 1;
  // A length difference already sets diff; past the end of the given text, ~token[i] is used, so
  // that byte always differs.
  for (qsizetype i = 0; i < token.size(); ++i)
    diff |= static_cast<unsigned char>(token[i] ^ (i < given.size() ? given[i] : ~token[i]));
  return diff == 0;
}

namespace {

const QByteArray JsonType = "application/json; charset=utf-8";

Response withHeaders(Response r) {
  // HTML gets the page policy; every other type may load nothing and be framed nowhere.
  r.addHeader("Content-Security-Policy", r.contentType.startsWith("text/html")
                                             ? pagePolicy()
                                             : QByteArray("default-src 'none'; frame-ancestors 'none'"));
  r.addHeader("X-Content-Type-Options", "nosniff");
  r.addHeader("Referrer-Policy", "no-referrer");
  r.addHeader("Cache-Control", "no-store");
  return r;
}

Response error(int status, const QString& text) { return {status, JsonType, errorJson(text) + '\n', {}}; }

}  // namespace

Response refusal(int status, const QString& text) {
  Response r = withHeaders(error(status, text));
  // Retry-After tells a client refused at the connection cap to try again in five seconds.
  if (status == 503) r.addHeader("Retry-After", "5");
  return r;
}

Response respond(const Request& request, const StatusSnapshot& snapshot, const QByteArray& token) {
  // The header cap is checked before authentication, and a client without the token learns only
  // 401, not which methods or paths exist.
  if (request.headerCount > MaxHeaders)
    return withHeaders(error(431, QStringLiteral("too many header fields")));
  if (!token.isEmpty() && !bearerMatches(request.authorization, token)) {
    Response r = error(401, QStringLiteral("a bearer token is needed"));
    r.addHeader("WWW-Authenticate", "Bearer realm=\"Ostrela\"");
    return withHeaders(r);
  }
  if (request.method != "GET" && request.method != "HEAD") {
    Response r = error(405, QStringLiteral("only GET and HEAD are served"));
    r.addHeader("Allow", "GET, HEAD");
    return withHeaders(r);
  }
  // Exact paths only: nothing is ever looked up on disk, and "/../metrics" or
  // "//metrics" is simply no page of ours.
  const QString& path = request.path;
  if (path == u"/metrics")
    return withHeaders({200, "text/plain; version=0.0.4; charset=utf-8", metricsText(snapshot), {}});
  if (path == u"/api/v1/sensors") return withHeaders({200, JsonType, sensorsJson(snapshot), {}});
  if (path == u"/api/v1/history") {
    // A missing sensor parameter gives 400 and an unknown name gives 404.
    if (request.sensor.isEmpty()) return withHeaders(error(400, QStringLiteral("say which: ?sensor=NAME")));
    const SensorStatus* sensor = snapshot.find(request.sensor);
    if (!sensor) return withHeaders(error(404, QStringLiteral("no such sensor")));
    return withHeaders({200, JsonType, historyJson(*sensor), {}});
  }
  if (path == u"/")
    return withHeaders(
        {200, "text/html; charset=utf-8", snapshot.page->get([&] { return statusPage(snapshot); }), {}});
  return withHeaders(error(404, QStringLiteral("not found")));
}

}  // namespace http
