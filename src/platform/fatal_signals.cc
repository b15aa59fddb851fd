#include "platform/fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/terminal_signals.h"

namespace phonedb {

namespace {

constexpr size_t kResetLimit = 1024;

// Written only while `armed` is 0, read by the handler only while it is 1.
volatile sig_atomic_t armed = 0;
int restoreFd = -1;
char resetBytes[kResetLimit];
size_t resetLength = 0;
struct termios restoreModes;

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void RestoreAndDie(int signal) {
  if (armed != 0) {
    armed = 0;
    WriteAll(restoreFd, resetBytes, resetLength);
    tcsetattr(restoreFd, TCSANOW, &restoreModes);
  }
  // Every call EndBySignal makes is async-signal-safe too. With SA_NODEFER the signal is not
  // blocked in here, so it ends the program at once, as a fault never caught would have.
  EndBySignal(signal);
}

}  // namespace

const std::vector<int>& FatalSignals() {
  static const std::vector<int> signals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                           SIGABRT, SIGTRAP, SIGSYS};
  return signals;
}

void CatchFatalSignals() {
  for (int signal : FatalSignals()) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RestoreAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal, &action, nullptr);
  }
}

void ArmFatalRestore(int fd, std::string_view reset, const struct termios& modes) {
  armed = 0;
  restoreFd = fd;
  resetLength = std::min(reset.size(), kResetLimit);
  std::copy_n(reset.data(), resetLength, resetBytes);
  restoreModes = modes;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // all of it in place before the flag
  armed = 1;
}

void DisarmFatalRestore() {
  armed = 0;
}

}  // namespace phonedb
