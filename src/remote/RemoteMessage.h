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
// or part of one; the last complete reading wins. A message with its decimals
// letter is complete as soon as its digits are in; one without (what a server
// sends after a failed read) only once nothing more has arrived for QuietMs,
// since any prefix of it reads as a number too. A run of data (receives less
// than QuietMs apart) that is not a sequence of messages is dropped whole.
class Receiver {
 public:
  // The longest tail kept while waiting for the rest of a message.
  static constexpr qsizetype MaxPending = 32;
  // Readings are at least 1.1 s apart; the pieces of one arrive far closer.
  static constexpr qint64 QuietMs = 150;

  // `received` arrived at `nowMs` on a steady clock; empty to look again
  // after a quiet time.
  std::optional<Reading> take(QByteArrayView received, qint64 nowMs);
  // How long until a letterless message waiting now is complete; nothing when none waits.
  std::optional<qint64> msUntilSettled(qint64 nowMs) const;
  QByteArrayView pending() const { return pending_; }

 private:
  std::optional<Reading> settled(qint64 nowMs) const;

  QByteArray pending_;
  qint64 lastArrival_ = -QuietMs;
  bool dropping_ = false;  // the run in progress is malformed
};

// The value in this program's own locale, ready for the converter's entry box.
QString localText(const Reading& reading);

}  // namespace remote
