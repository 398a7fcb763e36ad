#pragma once

#include <QString>
#include <cstdint>

// The program-wide variables, one instance for the whole run, owned by the
// application object and handed to every panel by reference.
struct ProgramState {
  int16_t ConvertDirection = 0;  // 1 = Fahrenheit to Celsius, 2 = Celsius to Fahrenheit
  float CurrentTemp = 0.0f;      // the "from" temperature of the last Convert or preset
  int16_t PresetsShown = 0;      // Useful Temperatures opened from the main panel
  int16_t TaskBarMode = 0;       // main panel minimised to the task-bar window
  bool ClientConnected = false;  // the server has accepted a client
  int16_t FoodListKind = 0;      // reference food sub-list last opened: 1 stove/oven, 2 microwave

  QString StartDir;  // current directory when the settings panel loaded
};
