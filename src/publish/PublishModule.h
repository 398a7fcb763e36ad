#pragma once

#include <QString>
#include <QtPlugin>
#include <memory>

#include "publish/MqttSettings.h"
#include "publish/Publisher.h"

// What the MQTT module offers: a publisher connected to the configured broker.
class PublishModule {
 public:
  virtual ~PublishModule() = default;
  virtual std::unique_ptr<Publisher> createPublisher(const MqttSettings& settings,
                                                     const MqttCredentials& credentials,
                                                     const QString& hostName) = 0;
};

#define OstrelaPublishModule_iid "io.github.ostrela.PublishModule/1"
Q_DECLARE_INTERFACE(PublishModule, OstrelaPublishModule_iid)
