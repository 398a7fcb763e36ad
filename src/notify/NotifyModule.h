#pragma once

#include <QtPlugin>
#include <memory>

#include "notify/WebhookSender.h"

// What the notify module offers: webhooks over HTTP with libcurl.
class NotifyModule {
 public:
  virtual ~NotifyModule() = default;
  virtual std::unique_ptr<WebhookSender> createWebhookSender() = 0;
};

#define OstrelaNotifyModule_iid "io.github.ostrela.NotifyModule/1"
Q_DECLARE_INTERFACE(NotifyModule, OstrelaNotifyModule_iid)
