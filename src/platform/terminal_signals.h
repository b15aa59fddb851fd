// The signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP) or to suspend itself
// (SIGTSTP, Ctrl+Z), and the blocking wait for terminal input that they end. The handlers
// only note the signal; the key wait acts on it.
#pragma once

namespace phonedb {

// Installs the noting handlers (not restarting system calls). Call before curses starts, so
// curses leaves these signals to the program. SIGTSTP is caught only where it is not ignored
// (a shell without job control ignores it for its children).
void CatchStopSignals();

// The stop signal that arrived, or 0.
int PendingStopSignal();

// Notes a stop as though `signal` had arrived (the terminal went away without one).
void NoteStopSignal(int signal);

// True once for each SIGTSTP (or NoteSuspendRequest) since the last call.
bool TakeSuspendRequest();
void NoteSuspendRequest();

// Stops the program as SIGTSTP does by default, until the shell continues it, then catches
// SIGTSTP again. Where nothing could continue it (an orphaned process group), the system
// does not stop it and this returns at once.
void SuspendSelf();

enum class InputWait {
  kReady,        // input can be read
  kInterrupted,  // another signal (a resize) ended the wait
  kStopped,      // a stop signal is pending
  kHangUp,       // the terminal is gone
  kSuspend,      // a suspend request is pending
};

// Blocks until `fd` has input or a signal arrives. A stop signal or suspend request that
// arrives before the wait starts is not missed; a pending stop comes before a suspend.
InputWait WaitForInput(int fd);

// Ends the program the way `signal` ends it by default, so the parent sees the signal.
[[noreturn]] void EndBySignal(int signal);

}  // namespace phonedb
