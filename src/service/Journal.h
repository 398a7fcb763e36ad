#pragma once

#include <QString>
#include <cstdio>
#include <functional>

#include "publish/PublishedReading.h"
#include "publish/Publisher.h"

namespace journal {

// One reading as a journal line: ISO time with offset, °C, °F, status, alarm.
// "-" stands for a value the converter did not show.
QString readingLine(const PublishedReading& reading);

// Writes one whole line and flushes it, so a journal sees it at once.
void writeLine(std::FILE* stream, const QString& line);

}  // namespace journal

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
