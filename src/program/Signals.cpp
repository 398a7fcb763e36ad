/*
 * Turns SIGTERM, SIGINT and SIGHUP into Qt signals with the self-pipe method over a Unix socket
 * pair. `onSignal` writes the signal number as one byte into one end. A QSocketNotifier on the
 * other end wakes the event loop, and `onReadable` turns each byte into `reload` or `terminate`.
 * `catchEarly` can run before any QObject exists; the constructor calls it again and then attaches
 * the notifier.
 */
#include "program/Signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

// [0] is written by the signal handler, [1] is read on the event loop; -1 means not set up.
int pipeEnds[2] = {-1, -1};

sigset_t serviceSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, number);
  return set;
}

void onSignal(int number) {
  // errno is restored because the handler may interrupt code that is about to read errno.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t n = ::write(pipeEnds[0], &byte, 1);
  errno = saved;
}

}  // namespace

void UnixSignals::catchEarly() {
  // Already set up: a second call, such as the constructor's, changes nothing.
  if (pipeEnds[0] >= 0) return;
  // Non-blocking ends let the handler never hang on a full buffer and let the read loop stop once
  // it is drained. If this fails, no handler is installed and the signals keep their default
  // action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) return;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
  letIn();
}

void UnixSignals::holdBack() {
  const sigset_t set = serviceSignals();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void UnixSignals::letIn() {
  const sigset_t set = serviceSignals();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

UnixSignals::UnixSignals(QObject* parent) : QObject(parent) {
  catchEarly();
  // Without a socket pair there is nothing to watch, and neither signal is ever emitted.
  if (pipeEnds[1] < 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UnixSignals::onReadable);
  // What came before the event loop is taken up as soon as it runs.
  QMetaObject::invokeMethod(this, &UnixSignals::onReadable, Qt::QueuedConnection);
}

UnixSignals::~UnixSignals() {
  // Handlers go back to their defaults before the ends are closed, so a late signal cannot write
  // to a closed descriptor.
  for (int number : {SIGTERM, SIGINT, SIGHUP}) std::signal(number, SIG_DFL);
  for (int& end : pipeEnds) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void UnixSignals::onReadable() {
  char byte = 0;
  // Reads until the non-blocking end is empty, so several signals can be taken up in one wake-up.
  while (::read(pipeEnds[1], &byte, 1) == 1) {
    if (byte == SIGHUP)
      emit reload();
    else
      emit terminate();
  }
}
