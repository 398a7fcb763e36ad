#pragma once

#include <QList>

#include "app/MainPanelHost.h"

// Counts what the main panel asks of the rest of the program.
class FakeMainPanelHost final : public MainPanelHost {
 public:
  void showPresets() override { ++presets; }
  void showMonitoringSettings() override { ++settings; }
  void showChart() override { ++chart; }
  void showAbout() override { ++about; }
  void deselectPreset() override { ++deselected; }
  void hidePresets() override { ++presetsHidden; }
  void mainPanelResized(bool minimised) override { resizes << minimised; }
  void unloadPanels() override { ++unloaded; }
  bool closeWaitsForAlert() override {
    if (alertInForce) ++closesWaiting;
    return alertInForce;
  }
  bool alertInForce = false;
  int closesWaiting = 0;  // closes held back by the alert
  int presets = 0, settings = 0, chart = 0, about = 0, deselected = 0, presetsHidden = 0, unloaded = 0;
  QList<bool> resizes;  // true: minimised
};
