#include "tool/command_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace phonedb {

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Replaces the child's descriptor `target` by `path`, opened with `flags`.
void Redirect(const std::string& path, int flags, int target) {
  int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) _exit(126);
  dup2(fd, target);
  close(fd);
}

}  // namespace

std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    return access(program.c_str(), X_OK) == 0 ? program : "";
  }
  const char* path = std::getenv("PATH");
  std::stringstream directories(path ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input,
                         const std::string& directory, const std::vector<std::string>& env) {
  CommandResult result;
  std::string program = FindProgram(argv.at(0));
  if (program.empty()) return result;
  char pattern[] = "/tmp/phonedb-command-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return result;
  const std::filesystem::path scratch = pattern;
  const std::string inPath = scratch / "in", outPath = scratch / "out", errPath = scratch / "err";
  std::ofstream(inPath, std::ios::binary) << input;

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    Redirect(inPath, O_RDONLY, 0);
    Redirect(outPath, O_WRONLY | O_CREAT | O_TRUNC, 1);
    Redirect(errPath, O_WRONLY | O_CREAT | O_TRUNC, 2);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
    execv(program.c_str(), args.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadWhole(outPath);
  result.err = ReadWhole(errPath);
  std::filesystem::remove_all(scratch);
  return result;
}

}  // namespace phonedb
