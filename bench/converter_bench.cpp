/*
 * Measures the thermometer converter's drawing on a fixed-size picture: a complete redraw into an
 * offscreen image per value, and the scale computation alone. Both step the value through the
 * scale the same way, so their times compare.
 */
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "converter/ThermometerPainter.h"
#include "converter/ThermometerScale.h"

namespace {

const QSize pictureSize(97, 273);

// One complete redraw as during a mercury drag: the scale for the value, then
// the background picture, the column and twenty labels painted.
void completeRedraw(benchmark::State& state) {
  QImage background(pictureSize, QImage::Format_ARGB32_Premultiplied);
  background.fill(Qt::lightGray);
  // Built once, outside the timed loop, so that only the painting is measured.
  const QPixmap picture = QPixmap::fromImage(background);
  QImage target(pictureSize, QImage::Format_ARGB32_Premultiplied);
  float value = 50.0f;
  for (auto _ : state) {
    const converter::ScaleParameters scale = converter::scaleParametersFor(value);
    const auto drawing = converter::thermometerScale(converter::Direction::FahrenheitToCelsius, scale,
                                                     converter::mercuryTopFor(scale, value));
    QPainter painter(&target);
    converter::paintThermometer(painter, QSizeF(pictureSize), picture, drawing);
    // The painter is ended first, so its drawing is finished before the image is kept from being
    // optimized away.
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
    // Climbs from 50 by 0.731: 50 + 68 × 0.731 ≈ 99.71 is the last value before it wraps to 1.5.
    // The values therefore span about 1.5 to 99.7.
    value = value >= 99.0f ? 1.5f : value + 0.731f;
  }
}
BENCHMARK(completeRedraw)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

void scaleOnly(benchmark::State& state) {
  float value = 50.0f;
  for (auto _ : state) {
    const converter::ScaleParameters scale = converter::scaleParametersFor(value);
    benchmark::DoNotOptimize(converter::thermometerScale(converter::Direction::FahrenheitToCelsius, scale,
                                                         converter::mercuryTopFor(scale, value)));
    value = value >= 99.0f ? 1.5f : value + 0.731f;
  }
}
BENCHMARK(scaleOnly)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Always offscreen, since only images are painted.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
