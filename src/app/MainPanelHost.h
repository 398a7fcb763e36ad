#pragma once

// What the main panel asks of the rest of the program: opening the other
// panels and shutting down. The application object implements it.
class MainPanelHost {
 public:
  virtual ~MainPanelHost() = default;
  virtual void showPresets() = 0;             // List button
  virtual void showMonitoringSettings() = 0;  // Mode button
  virtual void showChart() = 0;               // plot button
  virtual void showAbout() = 0;               // About/Help
  virtual void deselectPreset() = 0;          // the preset list shows " " again
  virtual void hidePresets() = 0;             // the presets leave with the minimised panel
  // The panel was minimised or restored (the resize handler's steps).
  virtual void mainPanelResized(bool minimised) = 0;
  virtual void unloadPanels() = 0;  // the rest of the unload sequence; ends the program
  // A close asked for during an alert waits for the alert's sound block (true).
  virtual bool closeWaitsForAlert() = 0;
};
