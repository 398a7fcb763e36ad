/*
 * Table test for parseHostAndPort: each text either yields a host and a port or nothing at all.
 * Ports run from 1 to 65535 in plain digits, and leading zeros are allowed. A port of 0 in the
 * table means none was given. An IPv6 address takes a port only inside brackets, and brackets hold
 * only addresses, not names. A non-ASCII name comes back in its IDNA ASCII form.
 */
#include <gtest/gtest.h>

#include "shared/HostAndPort.h"

TEST(HostAndPort, ReadsHostsAndPortsAndRejectsAnythingElse) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"broker.lan", true, "broker.lan", 0},
      {" mail.example.test:587 ", true, "mail.example.test", 587},
      {"127.0.0.1:1", true, "127.0.0.1", 1},
      {"h:65535", true, "h", 65535},
      {"h:01883", true, "h", 1883},
      {"[::1]:1884", true, "::1", 1884},
      {"[::1]", true, "::1", 0},
      {"::1", true, "::1", 0},
      {"::1:25", true, "::1:25", 0},  // a bare address carries no port
      {"[fe80::1%eth0.5]:25", true, "fe80::1%eth0.5", 25},
      {"fe80::1%wlp2s0_x-y", true, "fe80::1%wlp2s0_x-y", 0},
      {"bücher.example", true, "xn--bcher-kva.example", 0},
      {"", false, "", 0},
      {"   ", false, "", 0},
      {":25", false, "", 0},
      {"h:", false, "", 0},
      {"h:0", false, "", 0},
      {"h:65536", false, "", 0},
      {"h:100000", false, "", 0},
      {"h:+25", false, "", 0},
      {"h:-1", false, "", 0},
      {"h:2 5", false, "", 0},
      {"h:12ab", false, "", 0},
      {"two words", false, "", 0},
      {"user@host", false, "", 0},
      {"host/path", false, "", 0},
      {"host?x=1", false, "", 0},
      {".lead", false, "", 0},
      {"-lead", false, "", 0},
      {"a:b:c", false, "", 0},
      {"[::1", false, "", 0},
      {"[::1]x", false, "", 0},
      {"[::1]:", false, "", 0},
      {"[broker.lan]:25", false, "", 0},
      // A scope that carries credentials, a host, a port and a path.
      {"[::1%x@127.0.0.1:2526/]", false, "", 0},
      {"::1%", false, "", 0},
      {"[fe80::1%eth 0]", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parseHostAndPort(QString::fromUtf8(c.text));
    // ASSERT ends the test at the first case whose validity is wrong, so host and port are
    // compared only for texts that parsed.
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, QString::fromUtf8(c.host));
    EXPECT_EQ(parsed->port, c.port);
  }
}
