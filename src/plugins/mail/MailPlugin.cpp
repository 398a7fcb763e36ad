// The SMTP transport with libcurl, loaded the first time an e-mail is sent.
#include <QObject>

#include "mail/CurlMailTransport.h"
#include "mail/MailModule.h"

class MailPlugin : public QObject, public MailModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID OstrelaMailModule_iid)
  Q_INTERFACES(MailModule)

 public:
  std::unique_ptr<MailTransport> createMailTransport() override {
    return std::make_unique<CurlMailTransport>();
  }
};

#include "MailPlugin.moc"
