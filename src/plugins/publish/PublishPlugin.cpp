// The MQTT publisher with libmosquitto, loaded when publishing is configured.
#include <QObject>

#include "publish/MqttPublisher.h"
#include "publish/PublishModule.h"

// Found by the plugin loader through its IID as a PublishModule.
class PublishPlugin : public QObject, public PublishModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID OstrelaPublishModule_iid)
  Q_INTERFACES(PublishModule)

 public:
  // Each call gives the caller its own new MqttPublisher, which keeps copies of the settings,
  // credentials and host name.
  std::unique_ptr<Publisher> createPublisher(const MqttSettings& settings, const MqttCredentials& credentials,
                                             const QString& hostName) override {
    return std::make_unique<MqttPublisher>(settings, credentials, hostName);
  }
};

#include "PublishPlugin.moc"
