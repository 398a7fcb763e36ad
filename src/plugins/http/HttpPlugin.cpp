// The HTTP server with libmicrohttpd, loaded when [http] is configured.
#include <QObject>

#include "MhdServer.h"
#include "http/HttpModule.h"

class HttpPlugin : public QObject, public HttpModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID OstrelaHttpModule_iid)
  Q_INTERFACES(HttpModule)

 public:
  std::unique_ptr<HttpServer> createServer(std::shared_ptr<const SnapshotBoard> board) override {
    return std::make_unique<MhdServer>(std::move(board));
  }
};

#include "HttpPlugin.moc"
