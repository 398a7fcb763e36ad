#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Runs the event loop until `done`, for at most `timeoutMs`. Benchmarks drive
// whole programs from outside, so they turn the loop themselves.
template <typename Done>
bool runUntil(Done done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}
