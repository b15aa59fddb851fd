// Running the job a command line asked for.
#pragma once

#include <ostream>

#include "tool/command_line.h"

namespace phonedb {

// Runs `request`, writing results to `out` and messages (each starting with
// "phonedb-tool: ") to `err`; answers the exit status: 0 done, 1 problems found or failed.
int RunTool(const ToolRequest& request, std::ostream& out, std::ostream& err);

}  // namespace phonedb
