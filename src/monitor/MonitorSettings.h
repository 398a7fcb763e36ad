#pragma once
// MonitorSettings: the monitoring choices as values.

#include <QString>
#include <optional>

// The monitoring choices as values: what the Vovovizing Settings panel and the
// main panel's unit and decimals edit, and what the service reads from its
// configuration.
struct MonitorSettings {
  QString title;                  // as typed; trimmed where it is shown
  bool fahrenheitInput = true;    // the converter's input unit (the reading's shown unit)
  std::optional<int> places = 2;  // 1 to 4; absent when the decimals choice is none of them
  int port = 1;                   // the sensor choice, 1 to 3
  int refreshMs = 1100;           // 1100, 5000 or 30000
  bool local = false;             // local monitoring enabled
  bool remote = false;            // remote monitoring enabled
  bool server = false;            // remote role: serve the readings
  bool client = false;            // remote role: show a server's readings
  QString serverHost;             // the server a client attaches to
  bool logEnabled = false;
  bool dailyLogFiles = false;  // a file per day, else the one master file
  // Per-day files always carry the title, so that several sensors' files of a
  // day stay apart; else the first of the day has the plain name.
  bool titledDailyFiles = false;

  bool operator==(const MonitorSettings&) const = default;

  // Readings go to the clients of this copy.
  bool serving() const { return local && remote && server; }
  // A server's readings arrive here.
  bool attached() const { return remote && client; }
};
