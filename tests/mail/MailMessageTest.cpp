/*
 * Checks the composed alert message from outside: the date format under a foreign locale, the
 * header set, CR LF line ends, line length, 7-bit bytes, folding of long recipient lists,
 * encoded-word subjects and the quoted-printable body. Local helpers undo what composeMessage
 * writes: a quoted-printable decoder, an encoded-word decoder and a splitter into header lines and
 * body. Because the Message-ID differs on each call, results are checked by parts and round trips
 * rather than by whole bytes. The message tests start from one alert mail and a fixed date with a
 * one-hour offset.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "mail/MailMessage.h"

namespace {

// Minimal reading of what composeMessage writes, to check it from outside.
QByteArray decodeQuotedPrintable(const QByteArray& in) {
  // An = followed by CR LF is a soft break and yields nothing; any other = takes the next two
  // characters as hex, so "=C2" gives the byte 0xC2.
  QByteArray out;
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '=') {
      out += in[i];
    } else if (in.mid(i + 1, 2) == "\r\n") {
      i += 2;
    } else {
      out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
      // Skips the two characters just consumed, either the CR LF or the hex digits; the loop's own
      // increment then moves past the last one.
      i += 2;
    }
  }
  return out;
}

QByteArray decodeEncodedWords(const QByteArray& value) {
  QByteArray out;
  for (QByteArray word : value.split('\n')) {
    word = word.trimmed();
    // Each folded line must be one whole UTF-8 base64 word. The 10-character prefix and the
    // 2-character "?=" suffix are cut off before decoding, and the decoded bytes are joined
    // without the folding whitespace.
    EXPECT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
    out += QByteArray::fromBase64(word.mid(10, word.size() - 12));
  }
  return out;
}

OutgoingMail alertMail() {
  OutgoingMail m;
  m.from = QStringLiteral("ostrela@lab.test");
  m.to = QStringLiteral("a@x.test, b@y.test");
  m.subject = QStringLiteral("Ostrela Alert for Cold room");
  m.body = QStringLiteral(
      "This is an auto-generated notification from Ostrela.\r\n\r\n"
      "Temperature has risen above 5.0°C");
  return m;
}

struct Parsed {
  QList<QByteArray> headerLines;
  QByteArray body;
  QByteArray header(const QByteArray& name) const {
    for (const QByteArray& l : headerLines)
      if (l.startsWith(name + ": ")) return l.mid(name.size() + 2);
    return {};
  }
};

Parsed split(const QByteArray& message) {
  Parsed p;
  // The first empty line ends the header block. Header lines are split at LF, their CR is dropped,
  // and the body starts four bytes later.
  const qsizetype end = message.indexOf("\r\n\r\n");
  EXPECT_GT(end, 0);
  p.headerLines = message.left(end).split('\n');
  for (QByteArray& l : p.headerLines) l.chop(l.endsWith('\r') ? 1 : 0);
  p.body = message.mid(end + 4);
  return p;
}

// The offset is +01:00 (3600 seconds), which gives the "+0100" expected in the Date header.
const QDateTime kDate(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(3600));

}  // namespace

TEST(MailMessage, DateIsInInternetFormatWhateverTheLocale) {
  struct Case {
    QDateTime date;
    const char* expected;
  };
  const Case cases[] = {
      {kDate, "Tue, 05 Mar 2024 14:07:09 +0100"},
      {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), QTimeZone(-(5 * 3600 + 30 * 60))),
       "Sun, 31 Dec 2023 23:59:59 -0530"},
      {QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0), QTimeZone::utc()), "Thu, 29 Feb 2024 00:00:00 +0000"},
  };
  // A German default locale shows that the day and month names stay English; the default is set to
  // US English afterwards for later tests.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  for (const Case& c : cases) EXPECT_EQ(rfc5322Date(c.date), c.expected);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(MailMessage, AlertMessageHasTheMimeHeadersAndCrLfLinesWithinLimits) {
  const QByteArray message = composeMessage(alertMail(), kDate, QStringLiteral("lab.test"));
  // Two LFs in a row could only appear if some line ended in a bare LF.
  EXPECT_FALSE(message.contains("\n\n")) << "no bare line feeds";
  for (const QByteArray& line : message.split('\n')) {
    EXPECT_TRUE(line.isEmpty() || line.endsWith('\r')) << line.constData();
    // The limit of 79 counts the CR, so it allows 78 characters of text per line.
    EXPECT_LE(line.size(), 79) << line.constData();
    for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "7-bit on the wire";
  }
  const Parsed p = split(message);
  EXPECT_EQ(p.header("Date"), "Tue, 05 Mar 2024 14:07:09 +0100");
  EXPECT_EQ(p.header("From"), "ostrela@lab.test");
  EXPECT_EQ(p.header("To"), "a@x.test, b@y.test");
  EXPECT_EQ(p.header("Subject"), "Ostrela Alert for Cold room");
  // The Message-ID is random, so only its frame is checked: angle brackets and the domain passed
  // to composeMessage.
  EXPECT_TRUE(p.header("Message-ID").startsWith('<') && p.header("Message-ID").endsWith("@lab.test>"));
  EXPECT_EQ(p.header("MIME-Version"), "1.0");
  EXPECT_EQ(p.header("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(p.header("Content-Transfer-Encoding"), "quoted-printable");
  EXPECT_EQ(decodeQuotedPrintable(p.body), alertMail().body.toUtf8()) << "body exactly, no final line break";
  // Composing twice from identical input must give different bytes, and only the Message-ID can
  // cause that.
  EXPECT_NE(composeMessage(alertMail(), kDate, "lab.test"), message)
      << "each message gets its own Message-ID";
}

TEST(MailMessage, HeaderFieldsCannotBeUsedToAddHeaders) {
  OutgoingMail m = alertMail();
  m.from = QStringLiteral("a@x.test\r\nBcc: spy@evil.test");
  m.to = QStringLiteral("b@y.test\nBcc: spy@evil.test");
  m.subject = QStringLiteral("Alert\r\nBcc: spy@evil.test");
  // The domain holds a space and a CR LF, so it is expected to be replaced by localhost in the
  // Message-ID.
  const Parsed p = split(composeMessage(m, kDate, QStringLiteral("bad domain\r\nX: y")));
  for (const QByteArray& l : p.headerLines)
    EXPECT_FALSE(l.startsWith("Bcc") || l.startsWith("X:")) << l.constData();
  EXPECT_TRUE(p.header("Message-ID").endsWith("@localhost>"));
}

TEST(MailMessage, LongRecipientListIsFolded) {
  OutgoingMail m = alertMail();
  QStringList many;
  // Ten addresses of more than 30 characters each make a To value far past one line, which forces
  // folding.
  for (int i = 0; i < 10; ++i) many << QStringLiteral("recipient.number.%1@example.test").arg(i);
  m.to = many.join(u',');
  const QByteArray message = composeMessage(m, kDate, "x.test");
  for (const QByteArray& line : message.split('\n')) EXPECT_LE(line.size(), 79);
  // The offset of 6 skips "\r\nTo: " itself.
  const qsizetype start = message.indexOf("\r\nTo: ") + 6;
  QByteArray to = message.mid(start, message.indexOf("\r\nSubject:") - start);
  EXPECT_TRUE(to.contains("\r\n ")) << "folded onto continuation lines";
  // Unfolding turns each CR LF plus space back into a space. The result must equal the addresses
  // joined by ", ", so the comma-only input gets a space after each comma.
  to.replace("\r\n ", " ");
  EXPECT_EQ(to, many.join(QStringLiteral(", ")).toLatin1());
}

TEST(MailMessage, SubjectOutsideAsciiOrTooLongBecomesEncodedWords) {
  const QString cases[] = {
      QStringLiteral("Ostrela Alert for Kühlraum °C"),
      QStringLiteral("Ostrela Alert for ") + QString(300, u'é') + QStringLiteral("😀 end"),
      QStringLiteral("Ostrela Alert for ") + QString(200, u'x'),
      QStringLiteral("Looks =?like?= an encoded word"),
  };
  for (const QString& subject : cases) {
    SCOPED_TRACE(subject.toStdString());
    // Each word, trimmed of folding space, must stay within 75 characters, and decoding all lines
    // must give back the subject exactly. The long ASCII case and the look-alike encoded word are
    // expected to be encoded as well, because the decoder accepts only encoded words.
    const QByteArray encoded = encodeHeaderText(subject, 9);
    for (const QByteArray& line : encoded.split('\n')) EXPECT_LE(line.trimmed().size(), 75);
    EXPECT_EQ(QString::fromUtf8(decodeEncodedWords(encoded)), subject);
  }
  // A short, plain ASCII subject passes through unchanged.
  EXPECT_EQ(encodeHeaderText(QStringLiteral("Ostrela Alert"), 9), "Ostrela Alert");
}

TEST(MailMessage, QuotedPrintableKeepsBytesAndLineBreaksExactly) {
  struct Case {
    QByteArray in;
    QByteArray out;
  };
  const Case cases[] = {
      {"", "=\r\n"},
      {"plain", "plain=\r\n"},
      {"5.0\xC2\xB0"
       "C",
       "5.0=C2=B0C=\r\n"},
      {"a=b", "a=3Db=\r\n"},
      {"line one\r\n\r\nline three", "line one\r\n\r\nline three=\r\n"},
      {"ends with break\r\n", "ends with break\r\n=\r\n"},
      {"trailing \r\ntab\t", "trailing=20\r\ntab=09=\r\n"},
      {"lone\nfeed and\rreturn", "lone=0Afeed and=0Dreturn=\r\n"},
      {".starts with dot", ".starts with dot=\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeQuotedPrintable(c.in), c.out) << c.in.constData();
    EXPECT_EQ(decodeQuotedPrintable(c.out), c.in);
  }

  // 100 letters, then 40 bytes that each become a three-character escape, then trailing spaces
  // give a line far past the limit. The round trip shows that soft breaks never split an escape.
  const QByteArray longLine = QByteArray(100, 'a') + QByteArray(40, '\xB0') + QByteArray(3, ' ');
  const QByteArray encoded = encodeQuotedPrintable(longLine);
  for (const QByteArray& line : encoded.split('\n')) EXPECT_LE(line.size(), 77) << "76 characters plus CR";
  EXPECT_EQ(decodeQuotedPrintable(encoded), longLine);
}
