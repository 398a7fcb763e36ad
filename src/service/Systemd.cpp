#include "service/Systemd.h"

#include <systemd/sd-daemon.h>

namespace systemd {
void ready() { sd_notify(0, "READY=1"); }
void watchdog() { sd_notify(0, "WATCHDOG=1"); }
void stopping() { sd_notify(0, "STOPPING=1"); }
}  // namespace systemd
