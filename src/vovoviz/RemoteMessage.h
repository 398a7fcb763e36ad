#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The text a server sends to its clients for each reading: "f" when its
// converter input is in °F, a decimals letter "a" to "d" for 1 to 4 places
// (none after a failed read), then the displayed value. There is no framing.
namespace remote {

struct Reading {
  bool fahrenheit = false;
  std::optional<int> places;  // from the decimals letter, when there was one
  double value = 0.0;
  int digitsAfterSeparator = 0;  // how the value was written, for showing it again
};

// The message for one reading; places outside 1 to 4 give no letter. The
// value goes out as the server displays it, in the system's 8-bit encoding.
QByteArray build(bool fahrenheit, std::optional<int> places, const QString& displayed);

// Reads a value written in any locale: with the decimals letter known, the
// separator followed by that many digits is the decimal one; without it, a
// single separator followed by one to four digits is. Group separators are
// dropped. Nothing for anything that is not a number of that shape.
std::optional<double> parseValue(QStringView text, std::optional<int> places, int* digitsAfter = nullptr);

// One message as a whole: markers, then the value.
std::optional<Reading> parse(QByteArrayView message);

// Collects what arrives on a connection. Receives may hold several messages
// or part of one; the last complete reading wins and the rest is dropped.
class Receiver {
 public:
  // The longest tail kept while waiting for the rest of a message.
  static constexpr qsizetype MaxPending = 32;

  std::optional<Reading> take(QByteArrayView received);
  QByteArrayView pending() const { return pending_; }

 private:
  QByteArray pending_;
};

// The value in this program's own locale, ready for the converter's entry box.
QString localText(const Reading& reading);

}  // namespace remote
