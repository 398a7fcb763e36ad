/*
 * Fakes one thermometer chip on an I²C bus by defining open, open64, ioctl and close for the
 * process. Opening FakeI2cPath returns a /dev/null descriptor that is recorded as fake, and
 * I2C_RDWR on such a descriptor runs against the Chip state. Every other call goes on to the next
 * definition found through dlsym(RTLD_NEXT). One Chip behind one mutex holds the registers, the
 * open descriptors, the counts and a transcript; the extern "C" fakeI2c functions set it up,
 * inject failures and read it back.
 */
#include "FakeI2cDevice.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace {

struct Chip {
  int address = 0x48;
  uint8_t tempMsb = 0, tempLsb = 0, countRemain = 0, countPerC = 0;
  bool converted = false;  // a Start Convert T has run since the reset
  uint8_t config = 0;
  // 0 never fails; otherwise every transfer from that count on fails, so 3 lets two succeed.
  int failFrom = 0;
  unsigned long functions = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;
  std::set<int> fds;
  FakeI2cCounts counts;
  std::string transcript;
};

std::mutex& lock() {
  static std::mutex m;
  return m;
}
Chip& chip() {
  static Chip c;
  return c;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int openFake() {
  // A real descriptor, so numbers never collide and close works as ever.
  const int fd = real<int (*)(const char*, int, ...)>("open")("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return fd;
  std::lock_guard guard(lock());
  chip().fds.insert(fd);
  ++chip().counts.opens;
  return fd;
}

bool isFake(int fd) {
  std::lock_guard guard(lock());
  return chip().fds.count(fd) != 0;
}

int transfer(i2c_rdwr_ioctl_data* data) {
  std::lock_guard guard(lock());
  Chip& c = chip();
  ++c.counts.transfers;
  c.counts.messages += static_cast<int>(data->nmsgs);
  // The counts are raised before this check, so failed transfers still count.
  if (c.failFrom > 0 && c.counts.transfers >= c.failFrom) {
    c.transcript += "bus error\n";
    errno = EIO;
    return -1;
  }
  std::string line;
  uint8_t command = 0;
  for (__u32 i = 0; i < data->nmsgs; ++i) {
    const i2c_msg& m = data->msgs[i];
    char head[16];
    std::snprintf(head, sizeof head, "%s%02x:", (m.flags & I2C_M_RD) ? "R" : "W", m.addr);
    line += (i ? " " : "") + std::string(head);
    // A wrong address fails the whole transfer with ENXIO; the transcript keeps the message heads
    // logged so far.
    if (m.addr != c.address) {
      // Nobody acknowledges the address: the adapter gives up on the transfer.
      c.transcript += line + "nak\n";
      errno = ENXIO;
      return -1;
    }
    if (m.flags & I2C_M_RD) {
      line += std::to_string(m.len);
      const uint8_t values[4][2] = {
          {c.tempMsb, c.tempLsb}, {c.countRemain, 0}, {c.countPerC, 0}, {c.config, 0}};
      // The register comes from the command byte of the latest write in this transfer: 0xAA the
      // temperature, 0xA8 countRemain, 0xA9 countPerC, anything else config.
      const int which = command == 0xAA ? 0 : command == 0xA8 ? 1 : command == 0xA9 ? 2 : 3;
      // Only the first two bytes carry data, and they read zero until a 0xEE write has set
      // converted.
      for (int b = 0; b < m.len; ++b) m.buf[b] = c.converted && b < 2 ? values[which][b] : 0;
    } else {
      for (int b = 0; b < m.len; ++b) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", m.buf[b]);
        line += hex;
      }
      // A transcript line reads like "W48:aa R48:2": the direction, the address, then the written
      // bytes in hex or the read length.
      command = m.len > 0 ? m.buf[0] : 0;
      if (command == 0xAC && m.len > 1) c.config = m.buf[1];
      if (command == 0xEE) c.converted = true;
    }
  }
  c.transcript += line + "\n";
  return static_cast<int>(data->nmsgs);
}

}  // namespace

extern "C" {

void fakeI2cReset() {
  std::lock_guard guard(lock());
  // Descriptors survive a reset, so files already open stay fake and their closes are still
  // counted.
  const std::set<int> fds = chip().fds;
  chip() = Chip{};
  chip().fds = fds;
}

void fakeI2cSetChip(int address, uint8_t tempMsb, uint8_t tempLsb, uint8_t countRemain, uint8_t countPerC) {
  std::lock_guard guard(lock());
  Chip& c = chip();
  c.address = address;
  c.tempMsb = tempMsb;
  c.tempLsb = tempLsb;
  c.countRemain = countRemain;
  c.countPerC = countPerC;
}

void fakeI2cFailTransfersFrom(int n) {
  std::lock_guard guard(lock());
  chip().failFrom = n;
}

void fakeI2cSetFunctions(unsigned long functions) {
  std::lock_guard guard(lock());
  chip().functions = functions;
}

FakeI2cCounts fakeI2cCounts() {
  std::lock_guard guard(lock());
  return chip().counts;
}

const char* fakeI2cTranscript() {
  // The copy is per thread, so the pointer stays valid until this thread's next call.
  static thread_local std::string copy;
  std::lock_guard guard(lock());
  copy = chip().transcript;
  return copy.c_str();
}

// The interposed calls.

// open and open64 alike: the fake device, or the real call with the mode
// that only a file being created carries.
static int interposedOpen(const char* name, const char* path, int flags, va_list args) {
  if (std::strcmp(path, FakeI2cPath) == 0) return openFake();
  // The mode argument exists only when a file may be created, so it is read only then.
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  return real<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = interposedOpen("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = interposedOpen("open64", path, flags, args);
  va_end(args);
  return fd;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if (!isFake(fd)) return real<int (*)(int, unsigned long, ...)>("ioctl")(fd, request, argument);
  if (request == I2C_RDWR) return transfer(static_cast<i2c_rdwr_ioctl_data*>(argument));
  std::lock_guard guard(lock());
  ++chip().counts.otherIoctls;
  if (request == I2C_FUNCS) {
    *static_cast<unsigned long*>(argument) = chip().functions;
    return 0;
  }
  // Selecting an address always succeeds; a wrong address shows only at transfer.
  if (request == I2C_SLAVE || request == I2C_SLAVE_FORCE) return 0;
  errno = ENOTTY;
  return -1;
}

int close(int fd) {
  {
    std::lock_guard guard(lock());
    // Closes are counted only for fake descriptors, and each one is forgotten before the real
    // close.
    if (chip().fds.erase(fd) != 0) ++chip().counts.closes;
  }
  return real<int (*)(int)>("close")(fd);
}

}  // extern "C"
