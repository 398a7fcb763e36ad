#pragma once

#include <memory>

#include "remote/TcpRemoteClient.h"
#include "remote/TcpRemoteServer.h"
#include "remote/RemoteModule.h"

// Remote monitoring made in-process, for tests and benchmarks that link the
// remote module's objects instead of loading it.
inline RemoteFactory directRemoteFactory() {
  return {[](std::function<bool()> admit, std::function<bool()> serving) -> std::unique_ptr<RemoteServer> {
            return std::make_unique<ThreadedRemoteServer>(std::move(admit), std::move(serving));
          },
          []() -> std::unique_ptr<RemoteClient> { return std::make_unique<TcpRemoteClient>(); },
          [] { return tcpLocalAddress(); }};
}
