#pragma once

#include "shared/UserMessages.h"

// Nothing is shown: a message box would stop a measured run.
class SilentMessages final : public UserMessages {
 public:
  void show(const QString&, const QString&, Icon) override {}
};
