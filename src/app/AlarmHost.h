#pragma once

#include <QString>
#include <optional>

#include "monitor/Reading.h"

// What the alarm panels need from the rest of the program; the application
// object implements it.
class AlarmHost {
 public:
  virtual ~AlarmHost() = default;
  // The reading the main panel shows last; nothing before the first good one.
  virtual std::optional<Reading> shownReading() const = 0;
  virtual QString thermometerTitle() const = 0;         // settings panel TitleTxt
  virtual void setAlarmLabel(const QString& text) = 0;  // settings panel AlarmLbl
  virtual void unloadProgram() = 0;                     // presses the main panel's closeProgram
};
