/*
 * Checks the address helpers against fixed inputs. The helpers split a comma-separated recipient
 * list, reduce a padded or named address to the bare envelope form, take the lowercased domain,
 * and parse the server box into a host and a port with a supplied default. The server cases run
 * from one table, and each case is traced by its text, so a failing spelling is named in the
 * output.
 */
#include <gtest/gtest.h>

#include "mail/MailAddresses.h"

TEST(MailAddresses, RecipientListIsSplitAtCommasTrimmedAndWithoutEmpties) {
  EXPECT_EQ(splitRecipients(QStringLiteral(" a@x.test ,b@y.test,, ,c@z.test ")),
            (QStringList{"a@x.test", "b@y.test", "c@z.test"}));
  EXPECT_EQ(splitRecipients(QStringLiteral("only@x.test")), QStringList{"only@x.test"});
  EXPECT_TRUE(splitRecipients(QStringLiteral(" , ,")).isEmpty());
  EXPECT_TRUE(splitRecipients(QString()).isEmpty());
}

TEST(MailAddresses, EnvelopeAddressIsBareAndCannotCarryCommands) {
  EXPECT_EQ(envelopeAddress(QStringLiteral("  a@x.test ")), "a@x.test");
  EXPECT_EQ(envelopeAddress(QStringLiteral("Lab Alarm <alarm@x.test>")), "alarm@x.test");
  // The angle bracket, the spaces and the CR LF are all expected to be removed, so the text after
  // the break stays inside the one address and never starts a new SMTP line.
  EXPECT_EQ(envelopeAddress(QStringLiteral("a@x.test>\r\nRCPT TO:<evil@y.test")),
            "a@x.testRCPTTO:evil@y.test");
  EXPECT_EQ(envelopeAddress(QString()), "");
  // The display name is dropped and the domain is expected in its IDNA form, while the local part
  // keeps its Unicode letters.
  EXPECT_EQ(envelopeAddress(QStringLiteral("Ünal <ü@Bücher.test>")), "ü@xn--bcher-kva.test");
}

TEST(MailAddresses, DomainIsTakenAfterTheLastAt) {
  EXPECT_EQ(addressDomain(QStringLiteral("a@Example.TEST")), "example.test");
  // The quoted local part holds its own @, so the domain must come from the last @ in the text.
  EXPECT_EQ(addressDomain(QStringLiteral("Name <\"x@y\"@mail.test>")), "mail.test");
  EXPECT_EQ(addressDomain(QStringLiteral("no-domain")), "");
  EXPECT_EQ(addressDomain(QStringLiteral("trailing@")), "");
}

TEST(MailAddresses, ServerBoxAcceptsHostAndHostPortOnly) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"mail.example.test", true, "mail.example.test", 2525},
      {" mail.example.test:587 ", true, "mail.example.test", 587},
      {"127.0.0.1:25", true, "127.0.0.1", 25},
      {"[::1]:2526", true, "::1", 2526},
      {"[::1]", true, "::1", 2525},
      {"::1", true, "::1", 2525},
      {"bücher.example", true, "xn--bcher-kva.example", 2525},
      {"[fe80::1%eth0.5]:25", true, "fe80::1%eth0.5", 25},
      {"fe80::1%wlp2s0_x-y", true, "fe80::1%wlp2s0_x-y", 2525},
      {"[fe80::1%3]", true, "fe80::1%3", 2525},
      {"", false, "", 0},
      {"   ", false, "", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:25x", false, "", 0},
      {"host:-1", false, "", 0},
      {"two words", false, "", 0},
      {"user@host", false, "", 0},
      {"host/path", false, "", 0},
      {"host?x=1", false, "", 0},
      {"[not-v6]:25", false, "", 0},
      {"[::1]x", false, "", 0},
      // A scope that carries credentials, a host, a port and a path.
      {"[::1%x@127.0.0.1:2526/]", false, "", 0},
      {"::1%x@127.0.0.1:2526/", false, "", 0},
      {"[::1%]", false, "", 0},
      {"::1%", false, "", 0},
      {"[fe80::1%eth 0]", false, "", 0},
      {"[fe80::1%eth0?x]", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The default port passed here is 2525, which is why every valid case without a typed port
    // expects 2525.
    const auto parsed = parseSmtpServer(QString::fromUtf8(c.text), 2525);
    // ASSERT ends the case on a mismatch, so an absent value is never dereferenced below; invalid
    // rows continue before their host and port are compared.
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, QString::fromUtf8(c.host));
    EXPECT_EQ(parsed->port, c.port);
  }
}
