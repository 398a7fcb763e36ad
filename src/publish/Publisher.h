#pragma once

#include "publish/PublishedReading.h"

// Takes every reading the program shows. Never blocks the caller.
class Publisher {
 public:
  virtual ~Publisher() = default;
  virtual void publish(const PublishedReading& reading) = 0;
};
