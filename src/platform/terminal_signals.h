// The signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP and every other signal
// whose default action ends a program, but for the faults of the program itself) or to
// suspend itself (SIGTSTP, Ctrl+Z), and the blocking wait for terminal input that they end.
// The handlers only note the signal; the key wait acts on it, so a stop closes the store as
// menu choice 3 does.
#pragma once

#include <vector>

namespace phonedb {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGIO, SIGPWR, SIGSTKFLT and SIGRTMIN to SIGRTMAX. Not SIGPIPE and SIGXFSZ (see
// IgnoreWriteSignals), nor the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and
// SIGSYS (see fatal_signals.h).
const std::vector<int>& StopSignals();

// Installs the noting handlers for the stop signals and SIGTSTP (not restarting system
// calls). Call before curses starts, so curses leaves these signals to the program. A signal
// the program was started with ignored stays ignored (a shell without job control ignores
// SIGTSTP for its children, and SIGINT and SIGQUIT for a command in the background).
void CatchStopSignals();

// Ignores SIGPIPE and SIGXFSZ for the whole program: a write to a closed pipe (the printer)
// and a write past the file-size limit then fail with EPIPE or EFBIG, which the writer
// reports, rather than ending the program on the spot with its files half written.
void IgnoreWriteSignals();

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

// Ends the program the way `signal` ends it by default, so the parent sees the signal. Only
// async-signal-safe calls: a signal handler may end the program with it.
[[noreturn]] void EndBySignal(int signal);

}  // namespace phonedb
