#pragma once

// Tells systemd how the service is doing (sd_notify); does nothing when the
// program was not started by systemd (no NOTIFY_SOCKET).
namespace systemd {
void ready();
void watchdog();  // the monitoring cycle is alive
void stopping();
}  // namespace systemd
