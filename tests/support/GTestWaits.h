#pragma once

// Qt's QTRY_* macros report a failure by returning from the function, which
// GoogleTest never sees, so the test would pass. These wait the same way (the
// event loop runs until the condition holds or the time is up) and then fail
// the test through GoogleTest.
#include <gtest/gtest.h>

#include <QTest>

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
  ASSERT_TRUE(QTest::qWaitFor([&] { return bool(expr); }, (timeout))) << "waited for: " #expr
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                  \
  do {                                                                        \
    (void)QTest::qWaitFor([&] { return (actual) == (expected); }, (timeout)); \
    ASSERT_EQ(actual, expected);                                              \
  } while (false)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
