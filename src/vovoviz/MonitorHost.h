#pragma once

#include <QString>
#include <optional>

// What the monitoring panel reads and writes on the main panel. The
// application object implements it.
class MonitorHost {
 public:
  virtual ~MonitorHost() = default;
  virtual bool mainFahrenheitInput() const = 0;  // the converter's input is in °F
  virtual QString mainDecimalsText() const = 0;  // "1" to "4" normally
  virtual QString mainFromText() const = 0;
  virtual QString mainToText() const = 0;
  // Puts a reading into the converter as if typed, selects it and converts.
  virtual void showReading(const QString& text) = 0;
  // A server's reading: the converter's unit and, when given, its decimal
  // places follow the server's; then as showReading.
  virtual void showRemoteReading(bool fahrenheit, std::optional<int> places, const QString& text) {
    (void)fahrenheit;
    (void)places;
    showReading(text);
  }
  virtual void setStatus(const QString& text) = 0;      // the status label
  virtual void setTitleLabel(const QString& text) = 0;  // the title over the thermometer
  virtual void addChartPoint() = 0;                     // the chart's add-a-point entry
  virtual void updateTaskBarCaption() = 0;              // while minimised to the task-bar window
  // The chart window's title, set as the settings take effect.
  virtual void setChartTitle(const QString& /*title*/) {}
  virtual void publishReading() = 0;  // to the MQTT broker, when configured
};
