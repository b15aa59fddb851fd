// The command line: phonedb takes no arguments for its work; --help and --version answer
// without a terminal and without touching a file, and anything else is a usage error.
#pragma once

#include <string>
#include <vector>

namespace phonedb {

struct CommandLine {
  enum class Action {
    kRun,         // no arguments: the program proper
    kHelp,        // --help or -h: print UsageText() on standard output, exit 0
    kVersion,     // --version or -V: print VersionText() on standard output, exit 0
    kUsageError,  // anything else: print `error` on standard error, exit kUsageStatus
  };
  Action action = Action::kRun;
  std::string error;  // one line, without its line end, for kUsageError
};

// The exit status of a usage error.
inline constexpr int kUsageStatus = 2;

// Reads the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What the program is, the files it keeps, its keys, its exit statuses and where the README
// and the manual page are; ends with a line end.
std::string UsageText();
// "phonedb " and the version, with a line end.
std::string VersionText();

}  // namespace phonedb
