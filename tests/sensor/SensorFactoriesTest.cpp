#include <gtest/gtest.h>

#include <cmath>

#include "sensor/Ds1621.h"
#include "sensor/Ds1621Simulator.h"
#include "sensor/SensorFactories.h"
#include "sensor/SerialPortLines.h"

using Choice = std::optional<std::optional<double>>;

TEST(SensorFactories, ParsesTheSimulatedSensorArgument) {
  const struct {
    QStringList args;
    Choice expected;
  } cases[] = {
      {{"ostrela"}, std::nullopt},
      {{"ostrela", "--simulated"}, std::nullopt},
      {{"ostrela", "--simulated-sensor"}, std::optional<double>()},
      {{"ostrela", "--simulated-sensor=21.5"}, std::optional<double>(21.5)},
      {{"ostrela", "--simulated-sensor=-3"}, std::optional<double>(-3.0)},
      {{"ostrela", "--simulated-sensor=warm"}, std::optional<double>()},
      {{"ostrela", "--simulated-sensor="}, std::optional<double>()},
      {{"ostrela", "--simulated-sensor=nan"}, std::optional<double>()},
      {{"ostrela", "--simulated-sensor=1", "--simulated-sensor=2"}, std::optional<double>(2.0)},
      {{"ostrela", "--simulated-sensorx"}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseSimulatedSensorArg(c.args), c.expected) << c.args.join(' ').toStdString();
}

TEST(SensorFactories, SimulatedSensorsHoldOrDriftTheirTemperature) {
  auto fixed = simulatedSensorFactory(-12.5);
  auto drifting = simulatedSensorFactory(std::nullopt);
  for (int port : {1, 2, 3}) {
    auto lines = fixed(port);
    EXPECT_EQ(lines->portNumber(), port);
    EXPECT_EQ(static_cast<Ds1621Simulator*>(lines.get())->temperatureNow(), -12.5);
    const double now = static_cast<Ds1621Simulator*>(drifting(port).get())->temperatureNow();
    EXPECT_GE(now, 19.0);
    EXPECT_LE(now, 23.0);
  }
  auto real = serialPortFactory()(2);
  EXPECT_EQ(real->portNumber(), 2);
  EXPECT_NE(dynamic_cast<LineChangeFilter*>(real.get()), nullptr);
}

TEST(SensorFactories, DriftIsGentleAndStaysNear21) {
  double lowest = 100, highest = -100, steepest = 0;
  for (int s = 0; s < 4 * 3600; ++s) {
    const double t = driftingCelsius(s);
    lowest = std::min(lowest, t);
    highest = std::max(highest, t);
    steepest = std::max(steepest, std::abs(driftingCelsius(s + 60) - t));
  }
  EXPECT_GE(lowest, 19.0);
  EXPECT_LE(highest, 23.0);
  EXPECT_GT(highest - lowest, 1.0);  // readings do change
  EXPECT_LE(steepest, 0.7);          // per minute
  EXPECT_GT(steepest, 0.1);
}
