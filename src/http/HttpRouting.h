#pragma once
// What the HTTP face answers to a request: plain values in, a plain value out.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "http/StatusSnapshot.h"

namespace http {

struct Request {
  QByteArray method;
  QString path;              // as the server decoded it; never mapped to a file
  QString sensor;            // the query's sensor=, for the history
  QByteArray authorization;  // the Authorization header, as sent
  int headerCount = 0;
};

struct Response {
  int status = 200;
  QByteArray contentType;
  QByteArray body;
  QList<std::pair<QByteArray, QByteArray>> headers;  // beside Content-Type

  QByteArray header(const QByteArray& name) const;
  void addHeader(const QByteArray& name, const QByteArray& value) { headers.append(std::pair(name, value)); }
};

// More headers than this is no client of ours: 431.
constexpr int MaxHeaders = 64;

// Whether `authorization` is "Bearer TOKEN" with `token`, compared in a time
// that does not depend on where they differ.
bool bearerMatches(const QByteArray& authorization, const QByteArray& token);

// The answer for `request` from `snapshot`; `token` empty: none asked for.
// Every answer carries the security headers.
Response respond(const Request& request, const StatusSnapshot& snapshot, const QByteArray& token);

// An answer without the snapshot: for the server's own refusals (503 over
// the connection cap, 413 for a body), with the same headers as the others.
Response refusal(int status, const QString& text);

}  // namespace http
