#pragma once

#include <QtPlugin>
#include <memory>

#include "mail/MailTransport.h"

// What the mail module offers: the SMTP transport.
class MailModule {
 public:
  virtual ~MailModule() = default;
  virtual std::unique_ptr<MailTransport> createMailTransport() = 0;
};

#define OstrelaMailModule_iid "io.github.ostrela.MailModule/1"
Q_DECLARE_INTERFACE(MailModule, OstrelaMailModule_iid)
