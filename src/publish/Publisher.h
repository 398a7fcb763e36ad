#pragma once

#include <functional>

#include "publish/PublishedReading.h"

// Takes every reading the program shows. Never blocks the caller.
class Publisher {
 public:
  virtual ~Publisher() = default;
  virtual void publish(const PublishedReading& reading) = 0;
};

// Hands every reading to `observe`, then to the next publisher (MQTT), if any.
class ObservingPublisher final : public Publisher {
 public:
  using Observer = std::function<void(const PublishedReading&)>;
  explicit ObservingPublisher(Observer observe) : observe_(std::move(observe)) {}
  void setNext(Publisher* next) { next_ = next; }
  void publish(const PublishedReading& reading) override {
    observe_(reading);
    if (next_) next_->publish(reading);
  }

 private:
  Observer observe_;
  Publisher* next_ = nullptr;
};
