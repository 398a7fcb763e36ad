#include "mail/MailMessage.h"

#include <QUuid>
#include <algorithm>

#include "mail/MailAddresses.h"

namespace {

constexpr int kFoldAt = 76;               // keeps header and body lines within 78 characters
constexpr int kBytesPerEncodedWord = 42;  // 56 base64 characters: "=?UTF-8?B?" + 56 + "?=" = 68

// Line breaks inside a header value would start a new header; other controls
// have no business there either.
QString withoutControls(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) out += (c.unicode() < 0x20 || c.unicode() == 0x7F) ? QChar(u' ') : c;
  return out;
}

bool isPlainHeaderText(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return !text.contains(QLatin1String("=?"));
}

bool isAtextOrSpace(QChar c) {
  static const QLatin1String others("!#$%&'*+-/=?^_`{|}~ ");
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
         others.contains(c);
}

bool isPrintableAscii(QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }

// A display name as a header phrase: plain words stay, other ASCII is quoted,
// anything else becomes encoded words, so the header stays 7-bit and still
// reads as one mailbox (a comma in the name does not split it).
QByteArray phrase(QString name) {
  // A name typed as a quoted string: its text without the quoting.
  if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
    QString unquoted;
    for (qsizetype i = 1; i + 1 < name.size(); ++i) {
      if (name[i] == u'\\' && i + 2 < name.size()) ++i;
      unquoted += name[i];
    }
    name = unquoted;
  }
  if (std::all_of(name.cbegin(), name.cend(), isAtextOrSpace) && !name.contains(QLatin1String("=?")))
    return name.toLatin1();
  // Readers decode what looks like an encoded word even inside quotes.
  if (std::all_of(name.cbegin(), name.cend(), isPrintableAscii) && !name.contains(QLatin1String("=?"))) {
    QByteArray quoted = "\"";
    for (QChar c : name) {
      if (c == u'"' || c == u'\\') quoted += '\\';
      quoted += char(c.unicode());
    }
    return quoted + '"';
  }
  return encodeHeaderText(name, kFoldAt);
}

int lastLineLength(const QByteArray& text, int column) {
  const qsizetype lf = text.lastIndexOf('\n');
  return lf < 0 ? column + int(text.size()) : int(text.size() - lf - 1);
}

// One mailbox as typed, "a@b" or "Name <a@b>", with the address the envelope
// uses, so header and envelope always agree.
QByteArray mailbox(const QString& typed, int column) {
  const QString text = withoutControls(typed).trimmed();
  const QByteArray address = envelopeAddress(text).toUtf8();
  const qsizetype open = text.lastIndexOf(u'<');
  const QString name = open >= 0 && text.indexOf(u'>', open) > open ? text.left(open).trimmed() : QString();
  if (name.isEmpty() || name == QLatin1String("\"\"")) return address;
  const QByteArray words = phrase(name);
  const bool fits = lastLineLength(words, column) + 3 + address.size() <= kFoldAt;
  return words + (fits ? " <" : "\r\n <") + address + ">";
}

// Length of the first line of a header piece.
int firstLineLength(const QByteArray& piece) {
  const qsizetype cr = piece.indexOf('\r');
  return int(cr < 0 ? piece.size() : cr);
}

QByteArray recipientsHeader(const QString& to) {
  const QStringList list = splitRecipients(withoutControls(to));
  QByteArray out;
  int lineLength = int(sizeof("To: ") - 1);
  for (const QString& r : list) {
    if (!out.isEmpty()) {
      const bool fits = lineLength + 2 + firstLineLength(mailbox(r, lineLength + 2)) <= kFoldAt;
      out += fits ? ", " : ",\r\n ";
      lineLength = fits ? lineLength + 2 : 1;
    }
    const QByteArray a = mailbox(r, lineLength);
    out += a;
    lineLength = lastLineLength(a, lineLength);
  }
  return out;
}

QString messageIdHost(const QString& domain) {
  if (domain.isEmpty()) return QStringLiteral("localhost");
  for (QChar c : domain)
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-')
      return QStringLiteral("localhost");
  return domain;
}

}  // namespace

QByteArray rfc5322Date(const QDateTime& date) {
  static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDate d = date.date();
  const QTime t = date.time();
  const int offset = date.offsetFromUtc() / 60;
  const int absOffset = offset < 0 ? -offset : offset;
  return QByteArray(days[d.dayOfWeek() - 1]) + ", " + QByteArray::number(d.day()).rightJustified(2, '0') +
         ' ' + months[d.month() - 1] + ' ' + QByteArray::number(d.year()).rightJustified(4, '0') + ' ' +
         t.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ' ' + (offset < 0 ? '-' : '+') +
         QByteArray::number(absOffset / 60).rightJustified(2, '0') +
         QByteArray::number(absOffset % 60).rightJustified(2, '0');
}

QByteArray encodeHeaderText(const QString& text, int nameLength) {
  const QString clean = withoutControls(text);
  if (isPlainHeaderText(clean) && nameLength + clean.size() <= kFoldAt + 2) return clean.toLatin1();

  // Whole code points per word: a character split across two encoded words
  // would not decode.
  QByteArray out;
  QByteArray chunk;
  auto flush = [&] {
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (char32_t cp : clean.toUcs4()) {
    const QByteArray bytes = QString::fromUcs4(&cp, 1).toUtf8();
    if (chunk.size() + bytes.size() > kBytesPerEncodedWord) flush();
    chunk += bytes;
  }
  if (!chunk.isEmpty() || out.isEmpty()) flush();
  return out;
}

QByteArray encodeQuotedPrintable(const QByteArray& data) {
  static const char hex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(data.size() * 3 / 2 + 8);
  const QList<QByteArray> lines = data.split('\n');
  // Only CR LF pairs are line breaks; a lone CR or LF is kept as an encoded byte.
  QList<QByteArray> hardLines{QByteArray()};
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QByteArray& current = hardLines.last();
    current += lines[i];
    if (i + 1 == lines.size()) break;
    if (current.endsWith('\r')) {
      current.chop(1);
      hardLines.append(QByteArray());
    } else {
      current += '\n';
    }
  }
  for (qsizetype l = 0; l < hardLines.size(); ++l) {
    const QByteArray& line = hardLines[l];
    int lineLength = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      QByteArray piece;
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
        piece = QByteArray(1, char(c));
      else
        piece = QByteArray{"="} + hex[c >> 4] + hex[c & 15];
      if (lineLength + piece.size() > kFoldAt - 1) {
        out += "=\r\n";
        lineLength = 0;
      }
      out += piece;
      lineLength += int(piece.size());
    }
    out += (l + 1 == hardLines.size()) ? "=\r\n" : "\r\n";
  }
  return out;
}

QByteArray composeMessage(const OutgoingMail& mail, const QDateTime& date, const QString& messageIdDomain) {
  const QByteArray messageId = "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
                               messageIdHost(messageIdDomain).toLatin1() + ">";
  QByteArray m;
  m += "Date: " + rfc5322Date(date) + "\r\n";
  m += "From: " + mailbox(mail.from, int(sizeof("From: ") - 1)) + "\r\n";
  m += "To: " + recipientsHeader(mail.to) + "\r\n";
  m += "Subject: " + encodeHeaderText(mail.subject, int(sizeof("Subject: ") - 1)) + "\r\n";
  m += "Message-ID: " + messageId + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\n";
  m += "Content-Transfer-Encoding: quoted-printable\r\n";
  m += "\r\n";
  m += encodeQuotedPrintable(mail.body.toUtf8());
  return m;
}
