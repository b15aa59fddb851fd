// The faults that end the program at once (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS): nothing can be closed in an orderly way then, but the terminal is given back
// before the program dies by the same signal, so the shell is usable and a core dump is still
// written where the limits allow one. The handler makes only async-signal-safe calls: write(2)
// of bytes prepared beforehand, tcsetattr, sigaction, sigprocmask and raise.
#pragma once

#include <termios.h>

#include <string_view>
#include <vector>

namespace phonedb {

// The signals above.
const std::vector<int>& FatalSignals();

// Installs the handlers; signals ignored when the program started are left ignored. Until
// ArmFatalRestore the handler only dies by its signal.
void CatchFatalSignals();

// From now on a fatal signal first writes `reset` (the terminal's sequences that leave the
// alternate screen, show the cursor and reset attributes and keypad; at most 1024 bytes, the
// rest is cut) to `fd` and sets `modes` on it.
void ArmFatalRestore(int fd, std::string_view reset, const struct termios& modes);
// The terminal is the program's no longer (given back, or the program suspended): a fatal
// signal touches it no more.
void DisarmFatalRestore();

}  // namespace phonedb
