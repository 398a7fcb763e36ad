#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QString>

// A real terminal device with no modem lines behind it: it opens like a serial
// port, but every modem-line request on it fails.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)) {
      ::close(master_);
      master_ = -1;
    }
  }
  ~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0; }
  QString deviceName() const { return ok() ? QString::fromLocal8Bit(::ptsname(master_)) : QString(); }

 private:
  int master_ = -1;
};
