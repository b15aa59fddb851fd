// Running another program from a test and keeping what it wrote.
#pragma once

#include <string>
#include <vector>

namespace phonedb {

struct CommandResult {
  // The exit status; 128 + n when signal n ended it; -1 when it could not be started.
  int exitStatus = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `argv` (argv[0] looked up on PATH when it has no slash) with `input` as standard
// input, in the working directory `directory` (the test's own when empty), with `env`
// ("NAME=value") added to the environment, and waits for it to end.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = "",
                         const std::string& directory = "",
                         const std::vector<std::string>& env = {});

// The full path of `program` found on PATH (or the program itself when it holds a slash and
// can be run), or empty when there is none.
std::string FindProgram(const std::string& program);

}  // namespace phonedb
