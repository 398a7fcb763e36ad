#pragma once

#include <QStringList>
#include <QtPlugin>
#include <memory>

#include "http/HttpSettings.h"
#include "http/StatusSnapshot.h"

// The HTTP server: answers from the board on a thread of its own, so that a
// client never holds up the monitoring.
class HttpServer {
 public:
  virtual ~HttpServer() = default;
  // Listens on every address of `settings`; what failed, one line per address.
  virtual QStringList listen(const HttpSettings& settings) = 0;
};

// What the HTTP module offers.
class HttpModule {
 public:
  virtual ~HttpModule() = default;
  virtual std::unique_ptr<HttpServer> createServer(std::shared_ptr<const SnapshotBoard> board) = 0;
};

#define OstrelaHttpModule_iid "io.github.ostrela.HttpModule/1"
Q_DECLARE_INTERFACE(HttpModule, OstrelaHttpModule_iid)
