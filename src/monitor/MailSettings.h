#pragma once
// MailSettings: the alert e-mail's settings as values.

#include <QString>

// The alert e-mail's settings as values: what the Alarm Settings panel's
// e-mail boxes edit and the service reads from its configuration.
struct MailSettings {
  QString server;  // "host", "host:port", or empty to look up the mail exchanger
  QString from;
  QString to;  // one or more addresses separated by ","
  bool loginRequired = false;
  QString userName;
  QString password;

  bool operator==(const MailSettings&) const = default;
};
