// The signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP) and the blocking wait for
// terminal input that they end. The handlers only note the signal; the key wait acts on it.
#pragma once

namespace phonedb {

// Installs the noting handlers (not restarting system calls). Call before curses starts, so
// curses leaves these signals to the program.
void CatchStopSignals();

// The stop signal that arrived, or 0.
int PendingStopSignal();

// Notes a stop as though `signal` had arrived (the terminal went away without one).
void NoteStopSignal(int signal);

enum class InputWait {
  kReady,        // input can be read
  kInterrupted,  // another signal (a resize) ended the wait
  kStopped,      // a stop signal is pending
  kHangUp,       // the terminal is gone
};

// Blocks until `fd` has input or a signal arrives. A stop signal that arrives before the
// wait starts is not missed.
InputWait WaitForInput(int fd);

// Ends the program the way `signal` ends it by default, so the parent sees the signal.
[[noreturn]] void EndBySignal(int signal);

}  // namespace phonedb
