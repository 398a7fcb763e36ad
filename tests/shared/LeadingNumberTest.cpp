/*
 * Tests leadingNumber, which reads the number a text starts with, and the fmt helpers that print
 * numbers and dates.
 */
#include <gtest/gtest.h>

#include "shared/Formatting.h"
#include "shared/LeadingNumber.h"

// Leading blanks and one sign are taken, then digits with at most one point. No exponent is read,
// so "1e5" gives 1, and a text with no number gives 0.
TEST(LeadingNumber, TakesTheNumberATextBeginsWith) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12", 12},     {"12-", 12},     {"-3.5abc", -3.5}, {"  7", 7},   {"abc", 0}, {"", 0},
      {"1.2.3", 1.2}, {".5", 0.5},     {"-", 0},          {"+4", 4},    {"30", 30}, {"1e5", 1},
      {"-0.05", -0.05}, {"10.", 10},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Formatting, FixedAndGroupedNumbers) {
  EXPECT_EQ(fmt::grouped(1000, 2), "1,000.00");
  EXPECT_EQ(fmt::fixed(1000, 2), "1000.00");
  EXPECT_EQ(fmt::fixed(70.3625, 1), "70.4");
  EXPECT_EQ(fmt::fixed(21.3125, 2), "21.31");
  // -0.001 rounds to zero and is printed without a minus sign.
  EXPECT_EQ(fmt::fixed(-0.001, 2), "0.00");
  EXPECT_EQ(fmt::fixed(-40, 2), "-40.00");
  EXPECT_EQ(fmt::fixed(-54.75 * 9 / 5 + 32, 1), "-66.6");  // -66.55 stored just above it
  // Rounding follows the decimal value as written, not the stored binary one: 2.675 gives 2.68.
  EXPECT_EQ(fmt::fixed(2.675, 2), "2.68");                 // 2.67499999... in binary
  EXPECT_EQ(fmt::fixed(-0.05, 1), "-0.1");
  EXPECT_EQ(fmt::grouped(1234.5678, 3), "1,234.568");
  EXPECT_TRUE(fmt::grouped(1e300, 1).startsWith("1,000,000") && fmt::grouped(1e300, 1).endsWith(".0"));
  EXPECT_EQ(fmt::dayStamp(QDate(2004, 3, 4)), "04-03-04");
  EXPECT_EQ(fmt::timeStamp(QTime(21, 5, 9)), "21:05:09");
  EXPECT_EQ(fmt::generalDateTime(QDateTime(QDate(2004, 3, 4), QTime(21, 5, 9))), "3/4/04 9:05:09 PM");
}
