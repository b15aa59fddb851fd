// Running the helper commands of the end-to-end tests (tmux's clients) as child processes:
// the command's output and exit status come back, its errors go to a file.
#pragma once

#include <string>
#include <vector>

namespace phonedb::e2e {

// Runs `arguments` (the first found on PATH) with standard input from /dev/null, standard
// error appended to `errorFile` and standard output collected into `output` (when given), in
// the test's environment without TMUX and TMUX_PANE, so a surrounding tmux is not reached.
// Answers the command's exit status; -1 when it could not be started or ended by a signal.
int RunCommand(const std::vector<std::string>& arguments, const std::string& errorFile,
               std::string* output = nullptr);

// Whether process `pid` has not ended yet (an ended one waiting to be reaped counts as gone).
bool ProcessAlive(int pid);

}  // namespace phonedb::e2e
