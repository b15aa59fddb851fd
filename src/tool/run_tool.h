// Running the job a command line asked for.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tool/command_line.h"

namespace phonedb {

// Runs `request` on its directory under the lock the job needs (shared for check, find,
// show, export and backup; exclusive for import, rebuild-index and remove), with `clock` giving
// today's date to the writes. Writes results to `out` and messages (each starting with
// "phonedb-tool: ") to `err`; answers the exit status: 0 done, 1 problems found or failed
// (another program holds the directory, there is no store to read, ...).
[[nodiscard]] int RunTool(const ToolRequest& request, std::ostream& out, std::ostream& err,
                          Clock& clock);

// The whole of phonedb-tool: reads the command line `arguments` (without the program's name;
// see ParseToolCommandLine) and runs the request with RunTool. Answers the exit status.
[[nodiscard]] int RunToolCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err, Clock& clock);

}  // namespace phonedb
