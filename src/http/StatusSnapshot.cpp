/*
 * Implements the snapshot's helpers: the history ring, the sensor's limit and display conversions,
 * and the page's refresh period.
 */
#include "http/StatusSnapshot.h"

#include <algorithm>

#include "shared/TemperatureUnits.h"

// next_ is the slot written next; once the ring is full, each add overwrites the oldest point and
// size_ stays at Capacity.
void HistoryRing::add(const HistoryPoint& point) {
  points_[next_] = point;
  next_ = (next_ + 1) % Capacity;
  size_ = std::min(size_ + 1, Capacity);
}

std::vector<HistoryPoint> HistoryRing::lastHour(qint64 nowMs) const {
  std::vector<HistoryPoint> out;
  out.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) {
    // The oldest point sits size_ slots behind next_: a full ring with next_ 10 starts at slot 10,
    // and one holding 5 points with next_ 5 starts at slot 0.
    const HistoryPoint& p = points_[(next_ + Capacity - size_ + i) % Capacity];
    if (p.msecs > nowMs - SpanMs && p.msecs <= nowMs) out.push_back(p);
  }
  return out;
}

void SensorStatus::setLimits(std::optional<double> minimum, std::optional<double> maximum, bool inCelsius) {
  const auto converted = [inCelsius](std::optional<double> v) -> std::optional<double> {
    if (!v) return std::nullopt;
    return inCelsius ? units::celsiusToFahrenheitDecimal(*v) : units::fahrenheitToCelsiusDecimal(*v);
  };
  minCelsius = inCelsius ? minimum : converted(minimum);
  maxCelsius = inCelsius ? maximum : converted(maximum);
  minFahrenheit = inCelsius ? converted(minimum) : minimum;
  maxFahrenheit = inCelsius ? converted(maximum) : maximum;
}

std::optional<double> SensorStatus::inShownUnit(std::optional<double> c) const {
  if (!c) return std::nullopt;
  return fahrenheitShown ? units::celsiusToFahrenheit(*c) : *c;
}

QString SensorStatus::shownText(std::optional<double> c) const {
  const std::optional<double> v = inShownUnit(c);
  if (!v) return QStringLiteral("–");
  return QString::number(*v, 'f', decimals) + QStringLiteral(" °") + unitLetter();
}

QString SensorStatus::currentText() const {
  const std::optional<double> v = fahrenheitShown ? fahrenheit : celsius;
  if (!v) return QStringLiteral("–");
  return QString::number(*v, 'f', decimals) + QStringLiteral(" °") + unitLetter();
}

const SensorStatus* StatusSnapshot::find(const QString& name) const {
  for (const auto& s : sensors)
    if (s->name == name) return s.get();
  return nullptr;
}

// Takes the fastest sensor period, capped at 30000 and raised to at least 1000: periods 1100 and
// 5000 give 1100, no sensors give 30000, and a 500 gives 1000.
int StatusSnapshot::refreshMs() const {
  int fastest = 30000;
  for (const auto& s : sensors) fastest = std::min(fastest, s->refreshMs);
  return std::max(fastest, 1000);
}
