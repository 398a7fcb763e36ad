#pragma once

#include <QString>

// What the Useful Temperatures window needs of the main panel: its 'From'
// field and its two hidden conversion buttons. The application object
// implements it.
class PresetHost {
 public:
  virtual ~PresetHost() = default;
  virtual void setMainFromText(const QString& text) = 0;  // main panel Text1
  virtual void pressFarCmnd() = 0;                        // convert and draw Text1 as °F
  virtual void pressCelCmnd() = 0;                        // the same as °C
};
