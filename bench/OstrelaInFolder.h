#pragma once

#include <QTemporaryDir>

#include "SilentMessages.h"
#include "sound/QtSoundPlayer.h"
#include "app/OstrelaApp.h"
#include "chart/DirectChart.h"
#include "remote/DirectRemote.h"
#include "sensor/SensorFactories.h"
#include "shared/Clock.h"

// The program with its real clock, sound, chart window and remote
// monitoring (made in this process, as their modules would make them), a
// simulated sensor, and a temporary folder for everything it writes. Not
// started yet.
struct OstrelaInFolder {
  static Services withChart(Services services) {
    services.chart = directChartFactory();
    services.remote = directRemoteFactory();
    return services;
  }

  QTemporaryDir dir;
  SilentMessages messages;
  SystemClock clock;
  QtSoundPlayer player;
  OstrelaApp app{withChart(Services{messages, clock, AppPaths{dir.path(), dir.path(), dir.path()},
                                    simulatedSensorFactory(std::nullopt), player, player, nullptr})};
};
