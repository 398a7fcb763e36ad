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

  double VovovizedTemp = 0.0;    // current temperature in the threshold unit
  bool ExceedStarted = false;    // an out-of-range episode has begun
  int16_t AlarmRaised = 0;       // 1 when the alert was raised in this episode
  int16_t AlertActive = 0;       // 1 while an alert is in force
  bool AlertDismissed = false;   // no new alert until back in range
  bool AlertMailSent = false;    // an alarm e-mail went out in this episode
  int32_t AlertTickCount = 0;    // flashing ticks since the raise
  QString MailBody;              // body of the next alert e-mail
  bool ExitPending = false;      // close requested during an alert

  QString StartDir;              // current directory when the settings panel loaded
};
