#include "service/ServiceSource.h"

#include <QtGlobal>
#include <cmath>
#include <mutex>

#include "sensor/SensorFactories.h"
#include "sensor/SensorSource.h"

std::optional<SensorSources> sourceFactory(const QString& source, QString* why) {
  const QString text = source.trimmed();
  if (const auto simulated = simulatedChoice(text)) {
    if (simulated->valid) return SensorSources(simulatedSensorFactory(simulated->celsius));
    if (why) *why = QStringLiteral("simulated:CELSIUS needs a temperature such as 21.5");
    return std::nullopt;
  }
  // Every port choice reads the one source; an empty one is the platform's own Com1.
  const auto parsed = parseSensorSource(text.isEmpty() ? portDevice(1, {}) : text, why);
  if (!parsed) return std::nullopt;
  return SensorSources([source = *parsed](int port) { return makeTemperatureSource(source, port); });
}

struct SourceSwitch::Shared {
  std::mutex mutex;
  SensorSources sources;
  quint64 generation = 0;

  std::pair<SensorSources, quint64> current() {
    std::lock_guard lock(mutex);
    return {sources, generation};
  }
};

namespace {

class SwitchingSource final : public TemperatureSource {
 public:
  SwitchingSource(int port, std::shared_ptr<SourceSwitch::Shared> shared)
      : port_(port), shared_(std::move(shared)) {}

  SensorResult read(const ConversionWait& waitForConversion) override {
    auto [sources, generation] = shared_->current();
    if (!inner_ || generation != generation_) {
      if (inner_) inner_->close();
      inner_ = sources(port_);
      generation_ = generation;
    }
    return inner_ ? inner_->read(waitForConversion) : SensorResult::failed(readfailure::NoSuchDevice);
  }
  void close() override {
    if (inner_) inner_->close();
  }

 private:
  int port_;
  std::shared_ptr<SourceSwitch::Shared> shared_;
  std::unique_ptr<TemperatureSource> inner_;
  quint64 generation_ = 0;
};

}  // namespace

SourceSwitch::SourceSwitch(SensorSources initial) : shared_(std::make_shared<Shared>()) {
  shared_->sources = std::move(initial);
}

void SourceSwitch::set(SensorSources next) {
  std::lock_guard lock(shared_->mutex);
  shared_->sources = std::move(next);
  ++shared_->generation;
}

SensorSources SourceSwitch::factory() {
  return SensorSources([shared = shared_](int port) -> std::unique_ptr<TemperatureSource> {
    return std::make_unique<SwitchingSource>(port, shared);
  });
}
