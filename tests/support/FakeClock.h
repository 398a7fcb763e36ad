/*
 * A Clock whose time moves only when the test calls set or advanceMs, starting at a fixed midday.
 */
#pragma once

#include "shared/Clock.h"

class FakeClock final : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2004, 3, 4), QTime(12, 0, 0))) : now_(start) {}
  QDateTime now() const override { return now_; }
  void set(const QDateTime& t) { now_ = t; }
  void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }

 private:
  QDateTime now_;
};
