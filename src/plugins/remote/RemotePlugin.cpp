// Remote monitoring on Qt Network, loaded when the settings panel is made.
#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>

#include "remote/TcpRemoteClient.h"
#include "remote/TcpRemoteServer.h"
#include "remote/RemoteModule.h"

// Found by the plugin loader through its IID as a RemoteModule; it holds no state of its own.
class RemotePlugin : public QObject, public RemoteModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID OstrelaRemoteModule_iid)
  Q_INTERFACES(RemoteModule)

 public:
  std::unique_ptr<RemoteServer> createServer(std::function<bool()> admit,
                                             std::function<bool()> serving) override {
    // The threaded server, so its sockets live on the one serving thread shared by every server
    // rather than on the caller's.
    return std::make_unique<ThreadedRemoteServer>(std::move(admit), std::move(serving));
  }
  std::unique_ptr<RemoteClient> createClient() override { return std::make_unique<TcpRemoteClient>(); }
  // The first non-loopback IPv4 address, else 127.0.0.1.
  QString localAddress() override { return tcpLocalAddress(); }
};

#include "RemotePlugin.moc"
