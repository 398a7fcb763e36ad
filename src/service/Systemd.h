#pragma once

#include <chrono>
#include <optional>

// Tells systemd how the service is doing, by its notification protocol (a
// datagram to $NOTIFY_SOCKET); does nothing when the program was not started
// by systemd.
namespace systemd {
void ready();
void watchdog();  // the monitoring cycles are alive
void stopping();
// The period the service manager expects WATCHDOG=1 in ($WATCHDOG_USEC, for
// this process); nothing when it watches none.
std::optional<std::chrono::milliseconds> watchdogPeriod();
}  // namespace systemd
