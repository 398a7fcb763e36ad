#pragma once

#include <QString>
#include <QtPlugin>
#include <functional>
#include <memory>

#include "remote/RemoteClient.h"
#include "remote/RemoteServer.h"

// Makes the remote monitoring server and client, and tells this computer's
// address; empty parts, or parts that make nothing, leave remote monitoring
// unavailable (see UnavailableRemote.h).
struct RemoteFactory {
  std::function<std::unique_ptr<RemoteServer>(std::function<bool()> admit, std::function<bool()> serving)>
      server;
  std::function<std::unique_ptr<RemoteClient>()> client;
  // The first IPv4 address of this computer that is not a loopback one.
  std::function<QString()> localAddress;
};

// What the remote module offers.
class RemoteModule {
 public:
  virtual ~RemoteModule() = default;
  virtual std::unique_ptr<RemoteServer> createServer(std::function<bool()> admit,
                                                     std::function<bool()> serving) = 0;
  virtual std::unique_ptr<RemoteClient> createClient() = 0;
  virtual QString localAddress() = 0;
};

#define OstrelaRemoteModule_iid "io.github.ostrela.RemoteModule/1"
Q_DECLARE_INTERFACE(RemoteModule, OstrelaRemoteModule_iid)
