/*
 * Reads temperature entries and rules on them, with one parser at the core. parse trims the text
 * and allows a single sign, either in front or at the end. It takes digits with one locale decimal
 * point, group separators only between integer digits, and an optional exponent, rejecting
 * anything else. It copies the number to an ASCII form for std::from_chars. isNumeric and
 * numericValue use that result directly; acceptedEntry also refuses a trailing minus and any value
 * whose conversion leaves the Single range. The remaining functions filter typed keys, give the
 * error texts, and read the decimals choice.
 */
#include "converter/EntryValidation.h"

#include <QByteArray>
#include <charconv>
#include <cmath>
#include <limits>

#include "shared/LeadingNumber.h"

namespace converter {

namespace {

struct Parsed {
  bool numeric = false;
  bool trailingMinus = false;
  double value = 0.0;
};

bool isMinus(QChar c, const QLocale& locale) {
  // The ASCII hyphen, the Unicode minus sign, and a one-character locale negative sign all count
  // as minus.
  return c == u'-' || c == QChar(0x2212) || QStringView(locale.negativeSign()) == QStringView(&c, 1);
}

bool isPlus(QChar c, const QLocale& locale) {
  return c == u'+' || QStringView(locale.positiveSign()) == QStringView(&c, 1);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

Parsed parse(QStringView text, const QLocale& locale) {
  Parsed result;
  QStringView s = text.trimmed();
  if (s.isEmpty()) return result;

  bool negative = false;
  // A leading sign takes precedence: in "-5-" the front minus is stripped, then the loop stops at
  // the final '-' and the text is rejected.
  if (isMinus(s.front(), locale) || isPlus(s.front(), locale)) {
    negative = isMinus(s.front(), locale);
    s = s.mid(1);
  } else if (isMinus(s.back(), locale) || isPlus(s.back(), locale)) {
    negative = isMinus(s.back(), locale);
    // Only a trailing minus is flagged; a trailing plus is simply dropped.
    result.trailingMinus = negative;
    s.chop(1);
  }
  // A lone sign is not a number.
  if (s.isEmpty()) return result;

  const QString point = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  QByteArray ascii;
  if (negative) ascii.append('-');

  qsizetype i = 0;
  const qsizetype n = s.size();
  bool digitSeen = false;
  bool pointSeen = false;
  while (i < n) {
    const QChar c = s[i];
    if (isDigit(c)) {
      ascii.append(char(c.unicode()));
      digitSeen = true;
      ++i;
    } else if (!pointSeen && !point.isEmpty() && s.mid(i).startsWith(point)) {
      ascii.append('.');
      pointSeen = true;
      i += point.size();
    } else if (!pointSeen && !group.isEmpty() && s.mid(i).startsWith(group)) {
      // A group separator only stands between two digits of the integer part.
      const qsizetype next = i + group.size();
      // In English, ",5", "1," and "1,,2" are all rejected here.
      if (i == 0 || !isDigit(s[i - 1]) || next >= n || !isDigit(s[next])) return result;
      i = next;
    } else {
      break;
    }
  }
  // A point with no digit, such as ".", is not numeric.
  if (!digitSeen) return result;

  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    ascii.append('e');
    ++i;
    if (i < n && (isMinus(s[i], locale) || isPlus(s[i], locale))) {
      ascii.append(isMinus(s[i], locale) ? '-' : '+');
      ++i;
    }
    bool exponentDigit = false;
    while (i < n && isDigit(s[i])) {
      ascii.append(char(s[i].unicode()));
      exponentDigit = true;
      ++i;
    }
    // "1e" or "1e-" without exponent digits is rejected.
    if (!exponentDigit) return result;
  }
  if (i != n) return result;

  double value = 0.0;
  const char* begin = ascii.constData();
  const char* end = begin + ascii.size();
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // An exponent too large for a double, such as "1e400", makes from_chars fail, so the text counts
  // as not numeric.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return result;
  result.numeric = true;
  result.value = value;
  return result;
}

}  // namespace

bool isNumeric(QStringView text, const QLocale& locale) { return parse(text, locale).numeric; }

std::optional<float> numericValue(QStringView text, const QLocale& locale) {
  const Parsed parsed = parse(text, locale);
  // A finite double beyond the float maximum gives no value rather than infinity.
  if (!parsed.numeric || std::fabs(parsed.value) > double(std::numeric_limits<float>::max()))
    return std::nullopt;
  return float(parsed.value);
}

std::optional<float> acceptedEntry(QStringView text, Direction direction, const QLocale& locale) {
  const Parsed parsed = parse(text, locale);
  // "5-" parses as numeric but is refused here because of its trailing minus.
  if (!parsed.numeric || parsed.trailingMinus) return std::nullopt;
  const std::optional<float> value = numericValue(text, locale);
  if (!value || !convertChecked(direction, *value)) return std::nullopt;
  return value;
}

bool isEntryKey(QChar key, const QLocale& locale) {
  // Character 8 is backspace; the locale point is added only when it is a single character.
  if (key == QChar(8) || key == u' ' || key == u'-' || key == u'.' || isDigit(key)) return true;
  const QString point = locale.decimalPoint();
  return point.size() == 1 && point.front() == key;
}

QString invalidEntryMessage() {
  return QStringLiteral(
      "Please enter a valid number for temperature. Place negative\r\n"
      "sign only at beginning of number. Use only one decimal point.\r\n"
      "No spaces between digits.");
}

QString invalidEntryTitle(Direction direction) {
  return direction == Direction::FahrenheitToCelsius ? QStringLiteral("Data Entry") : QStringLiteral("Data");
}

// Only these exact texts match, untrimmed; anything else, including the empty text, gives no
// places.
std::optional<int16_t> decimalPlacesFromText(QStringView text) {
  if (text == u"1") return int16_t(1);
  if (text == u"2") return int16_t(2);
  if (text == u"3") return int16_t(3);
  if (text == u"4") return int16_t(4);
  return std::nullopt;
}

}  // namespace converter
