#pragma once
// Reading: one reading as shown, in both units.

#include <QChar>
#include <QString>
#include <optional>

// One reading as the program shows it: the temperature as read and its value
// in the converter's input unit and in the other unit, each computed from the
// reading itself and rounded once to the shown decimal places.
struct Reading {
  bool good = false;             // false: the read failed, and no value here is a temperature
  double celsius = 0.0;          // as read, unrounded
  bool fahrenheitInput = false;  // the converter's input unit
  std::optional<int> places;     // 1 to 4: the decimals it carries; absent: none said
  bool remote = false;           // a server's reading, on a client
  double input = 0.0;            // in the input unit, rounded as shown
  double output = 0.0;           // in the other unit, rounded as shown
  QString inputText;             // as shown in the current locale ("#0.00")
  QString outputText;            // as the converter shows its result (digit groups)

  // "a" to "d" for 1 to 4 places, nothing otherwise.
  std::optional<QChar> decimalsCode() const;
  // The shown value in °C or in °F.
  double shown(bool inCelsius) const { return inCelsius == fahrenheitInput ? output : input; }
  double shownCelsius() const { return shown(true); }
  double shownFahrenheit() const { return shown(false); }

  // A sensor's reading in °C.
  static Reading fromCelsius(double celsius, bool fahrenheitInput, std::optional<int> places);
  // A server's value, already in the input unit and shown as it came; the
  // other unit is rounded to shownPlaces.
  static Reading fromServer(double value, bool fahrenheitInput, std::optional<int> places, int shownPlaces);
  static Reading failed() { return {}; }
};
