#include "remote/RemoteMessage.h"

#include <QList>
#include <algorithm>

#include "shared/Formatting.h"

namespace remote {

namespace {

constexpr int MaxDigits = 15;  // what a double holds exactly

bool isDecimalsLetter(char c) { return c >= 'a' && c <= 'd'; }

// Separators that only ever group digits: blanks, apostrophes, the Arabic thousands sign.
bool isGroupOnly(QChar c) {
  return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || c == u'\'' || c == QChar(0x2019) ||
         c == QChar(0x066C);
}

// The Arabic decimal separator (U+066B) is what Arabic and Persian locales write.
bool isSeparator(QChar c) { return c == u'.' || c == u',' || c == QChar(0x066B) || isGroupOnly(c); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Could still become a message when the rest arrives.
bool couldBeMessageStart(QByteArrayView part) {
  if (part.size() > Receiver::MaxPending) return false;
  for (char c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) continue;  // a multi-byte separator
    if (c != 'f' && !isDecimalsLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != ',' &&
        c != '\'' && !isBlank(c))
      return false;
  }
  return true;
}

// Each message begins with its markers: a new one starts at every "f", and at
// a decimals letter unless that follows the message's own "f".
QList<QByteArrayView> splitAtMarkers(QByteArrayView data) {
  QList<QByteArrayView> parts;
  qsizetype start = 0;
  for (qsizetype i = 1; i < data.size(); ++i) {
    const char c = data[i];
    bool starts = c == 'f';
    if (isDecimalsLetter(c)) starts = data.sliced(start, i - start).trimmed() != "f";
    if (starts) {
      parts.append(data.sliced(start, i - start));
      start = i;
    }
  }
  if (start < data.size()) parts.append(data.sliced(start));
  return parts;
}

}  // namespace

QByteArray build(bool fahrenheit, std::optional<int> places, const QString& displayed) {
  QByteArray message;
  if (fahrenheit) message += 'f';
  if (places && *places >= 1 && *places <= 4) message += char('a' + *places - 1);
  message += displayed.toLocal8Bit();
  return message;
}

std::optional<double> parseValue(QStringView text, std::optional<int> places, int* digitsAfter) {
  const bool negative = text.startsWith(u'-');
  if (negative) text = text.sliced(1);
  if (text.isEmpty() || !text.front().isDigit() || !text.back().isDigit()) return std::nullopt;

  QString digits;
  QList<qsizetype> separators;  // positions in `digits` where a separator stood
  QList<QChar> kinds;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      digits += c;
    } else if (isSeparator(c)) {
      if (isSeparator(text[i - 1])) return std::nullopt;  // never two in a row; text[0] is a digit
      separators.append(digits.size());
      kinds.append(c);
    } else {
      return std::nullopt;
    }
  }
  if (digits.size() > MaxDigits) return std::nullopt;

  int after = 0;
  if (!separators.isEmpty()) {
    const int lastGroup = int(digits.size() - separators.last());
    const QChar last = kinds.last();
    const bool othersDiffer =
        std::none_of(kinds.cbegin(), kinds.cend() - 1, [last](QChar k) { return k == last; });
    const bool spaceLike = isGroupOnly(last);
    if (places) {
      if (lastGroup != *places || !othersDiffer || spaceLike) return std::nullopt;
      after = lastGroup;
    } else if (othersDiffer && !spaceLike && lastGroup >= 1 && lastGroup <= 4) {
      after = lastGroup;
    } else if (std::any_of(kinds.cbegin(), kinds.cend(), [last](QChar k) { return k != last; })) {
      return std::nullopt;  // mixed separators, none of them decimal
    }
  } else if (places) {
    return std::nullopt;  // the letter promises decimals
  }

  // Group separators stand between groups of two or three digits.
  const qsizetype groupSeparators = separators.size() - (after > 0 ? 1 : 0);
  if (groupSeparators > 0 && separators.front() > 3) return std::nullopt;
  for (qsizetype k = 0; k < groupSeparators; ++k) {
    const qsizetype end = k + 1 < separators.size() ? separators[k + 1] : digits.size();
    const qsizetype size = end - separators[k];
    if (size < 2 || size > 3) return std::nullopt;
  }

  QString plain = digits;
  if (after > 0) plain.insert(digits.size() - after, u'.');
  bool ok = false;
  double value = plain.toDouble(&ok);
  if (!ok) return std::nullopt;
  if (digitsAfter) *digitsAfter = after;
  return negative ? -value : value;
}

std::optional<Reading> parse(QByteArrayView message) {
  QByteArrayView s = message.trimmed();
  Reading reading;
  if (s.startsWith('f')) {
    reading.fahrenheit = true;
    s = s.sliced(1).trimmed();
  }
  if (!s.isEmpty() && isDecimalsLetter(s.front())) {
    reading.places = s.front() - 'a' + 1;
    s = s.sliced(1).trimmed();
  }
  const QString text = QString::fromLocal8Bit(s);
  const auto value = parseValue(text, reading.places, &reading.digitsAfterSeparator);
  if (!value) return std::nullopt;
  reading.value = *value;
  return reading;
}

std::optional<Reading> Receiver::take(QByteArrayView received, qint64 nowMs) {
  std::optional<Reading> latest;
  if (nowMs - lastArrival_ >= QuietMs) {
    // The run before the quiet has ended: a letterless message in its tail is
    // complete now; anything else left in it never became a message.
    latest = settled(nowMs);
    pending_.clear();
    dropping_ = false;
  }
  if (received.isEmpty()) return latest;
  lastArrival_ = nowMs;
  if (dropping_) return latest;

  const QByteArray data = pending_ + received.toByteArray();
  pending_.clear();
  const QList<QByteArrayView> parts = splitAtMarkers(data);
  std::optional<Reading> inRun;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QByteArrayView part = parts[i];
    if (part.trimmed().isEmpty()) continue;  // a CR LF or blanks between messages
    const bool last = i + 1 == parts.size();
    const auto reading = parse(part);
    if (reading && (!last || reading->places)) {
      inRun = reading;
    } else if (last && (reading || couldBeMessageStart(part))) {
      // Unfinished, or letterless: more of it may still arrive.
      pending_ = part.toByteArray();
    } else {
      // Not a sequence of messages: the whole run goes, up to the next quiet time.
      dropping_ = true;
      return latest;
    }
  }
  return inRun ? inRun : latest;
}

std::optional<Reading> Receiver::settled(qint64 nowMs) const {
  if (pending_.isEmpty() || nowMs - lastArrival_ < QuietMs) return std::nullopt;
  const auto reading = parse(pending_);
  if (!reading || reading->places) return std::nullopt;
  return reading;
}

std::optional<qint64> Receiver::msUntilSettled(qint64 nowMs) const {
  if (pending_.isEmpty() || dropping_) return std::nullopt;
  const auto reading = parse(pending_);
  if (!reading || reading->places) return std::nullopt;
  return std::max<qint64>(0, lastArrival_ + QuietMs - nowMs);
}

QString localText(const Reading& reading) { return fmt::fixed(reading.value, reading.digitsAfterSeparator); }

}  // namespace remote
