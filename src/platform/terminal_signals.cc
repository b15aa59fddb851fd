#include "platform/terminal_signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace phonedb {

namespace {

volatile sig_atomic_t pendingStop = 0;
volatile sig_atomic_t pendingSuspend = 0;

std::vector<int> MakeStopSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  // The real-time signals end a program by default too; those below SIGRTMIN belong to the
  // C library.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

void NoteSignal(int signal) {
  pendingStop = signal;
}

void NoteSuspend(int) {
  pendingSuspend = 1;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait in progress ends
  sigaction(signal, &action, nullptr);
}

// A signal ignored when the program started stays ignored: that is what the program's
// starter asked for (a shell without job control ignores SIGTSTP, and SIGINT and SIGQUIT of
// a command in the background).
void CatchUnlessIgnored(int signal, void (*handler)(int)) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  if (current.sa_handler != SIG_IGN) Handle(signal, handler);
}

sigset_t WaitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : StopSignals()) sigaddset(&set, signal);
  sigaddset(&set, SIGTSTP);
  return set;
}

}  // namespace

const std::vector<int>& StopSignals() {
  static const std::vector<int> signals = MakeStopSignals();
  return signals;
}

void CatchStopSignals() {
  for (int signal : StopSignals()) CatchUnlessIgnored(signal, NoteSignal);
  CatchUnlessIgnored(SIGTSTP, NoteSuspend);
}

void IgnoreWriteSignals() {
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGXFSZ, SIG_IGN);
}

int PendingStopSignal() {
  return pendingStop;
}

void NoteStopSignal(int signal) {
  pendingStop = signal;
}

bool TakeSuspendRequest() {
  if (pendingSuspend == 0) return false;
  pendingSuspend = 0;
  return true;
}

void NoteSuspendRequest() {
  pendingSuspend = 1;
}

void SuspendSelf() {
  Handle(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigset_t previous;
  sigprocmask(SIG_UNBLOCK, &set, &previous);
  raise(SIGTSTP);  // the program stops here until it is continued
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  Handle(SIGTSTP, NoteSuspend);
}

InputWait WaitForInput(int fd) {
  sigset_t waitSignals = WaitSignalSet();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &waitSignals, &previous);
  InputWait result;
  if (pendingStop != 0) {
    result = InputWait::kStopped;
  } else if (pendingSuspend != 0) {
    result = InputWait::kSuspend;
  } else {
    // These signals are let through only while ppoll waits, so one arriving between the
    // checks above and the wait still ends it.
    struct pollfd input {
      fd, POLLIN, 0
    };
    int ready = ppoll(&input, 1, nullptr, &previous);
    if (ready < 0 && errno == EINTR && pendingStop != 0) {
      result = InputWait::kStopped;
    } else if (ready < 0 && errno == EINTR && pendingSuspend != 0) {
      result = InputWait::kSuspend;
    } else if (ready < 0) {
      result = InputWait::kInterrupted;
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
