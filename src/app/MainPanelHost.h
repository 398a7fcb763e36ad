#pragma once

// What the main panel asks of the rest of the program: opening the other
// panels and shutting down. The application object implements it.
class MainPanelHost {
 public:
  virtual ~MainPanelHost() = default;
  virtual void showPresets() = 0;             // List button
  virtual void showVovovizingSettings() = 0;  // Mode button
  virtual void showChart() = 0;               // plot button
  virtual void showAbout() = 0;               // About/Help
  virtual void deselectPreset() = 0;          // the preset list shows " " again
  virtual void unloadProgram() = 0;           // the unload sequence; ends the program
};
