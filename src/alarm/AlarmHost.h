#pragma once

#include <QString>

// What the alarm panels need from the rest of the program; the application
// object implements it.
class AlarmHost {
 public:
  virtual ~AlarmHost() = default;
  virtual QString mainFromText() const = 0;             // main panel Text1
  virtual QString mainToText() const = 0;               // main panel Text2
  virtual bool mainFahrenheitInput() const = 0;         // main panel Option1 selected
  virtual QString thermometerTitle() const = 0;         // settings panel TitleTxt
  virtual void setAlarmLabel(const QString& text) = 0;  // settings panel AlarmLbl
  virtual void unloadProgram() = 0;                     // presses the main panel's CmndUnload
};
