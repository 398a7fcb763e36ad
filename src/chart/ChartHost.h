#pragma once

#include <QString>

// What the chart reads elsewhere in the program: the main panel's converter
// and the thermometer label. The application object implements it.
class ChartHost {
 public:
  virtual ~ChartHost() = default;
  virtual bool mainFahrenheitInput() const = 0;  // main panel Option1 selected
  virtual QString mainFromText() const = 0;      // main panel Text1
  virtual QString mainToText() const = 0;        // main panel Text2
  virtual QString mainDecimalsText() const = 0;  // main panel Combo1, as shown
  virtual QString thermometerTitle() const = 0;  // settings panel TitleTxt
};
