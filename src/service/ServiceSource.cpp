#include "service/ServiceSource.h"

#include <QtGlobal>
#include <cmath>
#include <mutex>

#include "sensor/SensorFactories.h"

std::optional<ModemLinesFactory> sourceFactory(const QString& source, QString* why) {
  const QString text = source.trimmed();
  if (text == u"simulated") return simulatedSensorFactory(std::nullopt);
  if (text.startsWith(QLatin1String("simulated:"))) {
    bool ok = false;
    const double celsius = text.mid(10).toDouble(&ok);
    if (ok && std::isfinite(celsius)) return simulatedSensorFactory(celsius);
    if (why) *why = QStringLiteral("simulated:CELSIUS needs a temperature such as 21.5");
    return std::nullopt;
  }
  // Every port choice reads the one device; an empty one is the platform's own Com1.
  const QString device = text.isEmpty() ? portDevice(1, {}) : text;
  return serialPortFactory({{1, device}, {2, device}, {3, device}});
}

struct SourceSwitch::Shared {
  std::mutex mutex;
  ModemLinesFactory factory;
  quint64 generation = 0;

  std::pair<ModemLinesFactory, quint64> current() {
    std::lock_guard lock(mutex);
    return {factory, generation};
  }
};

namespace {

class SwitchingLines final : public ModemLines {
 public:
  SwitchingLines(int port, std::shared_ptr<SourceSwitch::Shared> shared)
      : port_(port), shared_(std::move(shared)) {}

  void open() override {
    auto [factory, generation] = shared_->current();
    if (!inner_ || generation != generation_) {
      if (inner_ && inner_->isOpen()) inner_->close();
      inner_ = factory ? factory(port_) : nullptr;
      generation_ = generation;
    }
    lines().open();
  }
  void close() override {
    if (inner_) inner_->close();
  }
  bool isOpen() const override { return inner_ && inner_->isOpen(); }
  void setDtr(bool high) override { lines().setDtr(high); }
  void setRts(bool high) override { lines().setRts(high); }
  bool cts() override { return lines().cts(); }
  int portNumber() const override { return port_; }

 private:
  ModemLines& lines() {
    if (!inner_) throw PortError("no lines for this port");
    return *inner_;
  }

  int port_;
  std::shared_ptr<SourceSwitch::Shared> shared_;
  std::unique_ptr<ModemLines> inner_;
  quint64 generation_ = 0;
};

}  // namespace

SourceSwitch::SourceSwitch(ModemLinesFactory initial) : shared_(std::make_shared<Shared>()) {
  shared_->factory = std::move(initial);
}

void SourceSwitch::set(ModemLinesFactory next) {
  std::lock_guard lock(shared_->mutex);
  shared_->factory = std::move(next);
  ++shared_->generation;
}

ModemLinesFactory SourceSwitch::factory() {
  return [shared = shared_](int port) -> std::unique_ptr<ModemLines> {
    return std::make_unique<SwitchingLines>(port, shared);
  };
}
