// phonedb-tool's command line: the subcommands, their options and arguments, help, version
// and usage errors.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tool/formats/export_format.h"

namespace phonedb {

// The tool's exit statuses.
constexpr int kToolSuccess = 0;
constexpr int kToolProblems = 1;  // the job found problems or failed
constexpr int kToolUsage = 2;     // the command line was wrong

// Every message the tool writes on standard error starts with this.
constexpr const char* kToolMessagePrefix = "phonedb-tool: ";

enum class ToolJob {
  kCheck,
  kRebuildIndex,
  kFind,
  kShow,
  kExport,
  kImport,
  kBackup,
  kCompact,
  kRemove,
  kSync
};

// A job as the command line asks for it. Members a job does not take keep their defaults.
struct ToolRequest {
  ToolJob job = ToolJob::kCheck;
  std::string directory = ".";               // --directory: where database and phno2key.txt are
  std::vector<std::string> words;            // find: the words or digits searched for
  bool longListing = false;                  // find --long: whole entries
  std::string key;                           // show
  ExportFormat format = ExportFormat::kCsv;  // export --format
  std::string output;                        // export --output; empty: standard output
  std::string input;                         // import: a file, or "-" for standard input
  bool replace = false;                      // import --replace
  bool strict = false;                       // import --strict: refuse what would need a change
  std::string destination;                   // backup
  double waitSeconds = 5;         // import, rebuild-index, remove, sync --wait: 0 refuses at once
  std::vector<std::string> keys;  // remove: the keys of the entries to purge
  std::string vdir;               // sync: the folder of card files kept in step
};

// The outcome of reading a command line: a request to run, or the exit status to end with
// (after help or the version on `out`, or a usage error on `err`).
struct ParsedCommandLine {
  std::optional<ToolRequest> request;
  int exitStatus = kToolSuccess;
};

// Reads argv[1..argc-1]. --help (of the tool or of a subcommand) and --version write to
// `out` and end with 0; a usage error (no subcommand, an unknown one or an unknown option,
// a missing or extra argument, a bad --format) writes "phonedb-tool: " and what is wrong to
// `err`, with a hint to --help, and ends with 2.
[[nodiscard]] ParsedCommandLine ParseToolCommandLine(int argc, const char* const* argv,
                                                     std::ostream& out, std::ostream& err);

// The version line --version prints.
std::string ToolVersion();

}  // namespace phonedb
