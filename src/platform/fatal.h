// Ending the program on a failure the program cannot go on from: a failing file-system call
// or an impossible internal state of the store.
#pragma once

#include <string>

namespace phonedb {

// Called first by FatalError, so the terminal can be given back before the message is
// printed. The terminal console installs one; tests leave it empty.
using RestoreHook = void (*)();
void SetRestoreHook(RestoreHook hook);

// Restores the terminal, prints the message on standard error and ends the program with a
// non-zero exit status.
[[noreturn]] void FatalError(const std::string& message);

// FatalError with the message of errno appended, for a failed system call on a file.
[[noreturn]] void FatalSystemError(const std::string& what, const std::string& path);

}  // namespace phonedb
