#include "platform/terminal_signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace phonedb {

namespace {

volatile sig_atomic_t pendingStop = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void NoteSignal(int signal) {
  pendingStop = signal;
}

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait in progress ends
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int PendingStopSignal() {
  return pendingStop;
}

void NoteStopSignal(int signal) {
  pendingStop = signal;
}

InputWait WaitForInput(int fd) {
  sigset_t stopSignals = StopSignalSet();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &stopSignals, &previous);
  InputWait result;
  if (pendingStop != 0) {
    result = InputWait::kStopped;
  } else {
    // The stop signals are let through only while ppoll waits, so one arriving between the
    // check above and the wait still ends it.
    struct pollfd input {
      fd, POLLIN, 0
    };
    int ready = ppoll(&input, 1, nullptr, &previous);
    if (ready < 0) {
      result = errno == EINTR && pendingStop != 0 ? InputWait::kStopped : InputWait::kInterrupted;
    } else if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      result = InputWait::kHangUp;
    } else {
      result = InputWait::kReady;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace phonedb
