#pragma once

#include <QList>

#include "publish/Publisher.h"

// Keeps what would have gone to the broker.
class FakePublisher final : public Publisher {
 public:
  void publish(const PublishedReading& reading) override { readings.append(reading); }
  QList<PublishedReading> readings;
};
