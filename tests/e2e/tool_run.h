// Running phonedb-tool on the directory of a session's program, as a user would from a shell
// beside it.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/process_runner.h"
#include "e2e/tmux_session.h"

namespace phonedb::e2e {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// phonedb-tool with `arguments` (the job first) on the session's directory.
inline ToolRun RunTool(TmuxSession& session, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), PHONEDB_TOOL_BINARY);
  arguments.insert(arguments.begin() + 2, {"--directory", session.WorkDir()});
  const std::string errors = session.File("tool-errors");
  std::remove(errors.c_str());
  ToolRun run;
  run.status = RunCommand(arguments, errors, &run.out);
  std::ifstream in(errors);
  std::getline(in, run.err, '\0');
  return run;
}

}  // namespace phonedb::e2e
