// Webhooks with libcurl, loaded the first time a notice is sent.
#include <QObject>

#include "CurlWebhookSender.h"
#include "notify/NotifyModule.h"

class NotifyPlugin : public QObject, public NotifyModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID OstrelaNotifyModule_iid)
  Q_INTERFACES(NotifyModule)

 public:
  std::unique_ptr<WebhookSender> createWebhookSender() override {
    return std::make_unique<CurlWebhookSender>();
  }
};

#include "NotifyPlugin.moc"
