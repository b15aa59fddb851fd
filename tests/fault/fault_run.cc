#include "fault/fault_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/fakes.h"

namespace phonedb::testing {

namespace {

// Reads both pipes to their ends.
void Drain(int progress, int errors, std::string& progressText, std::string& errorText) {
  std::vector<pollfd> fds = {{progress, POLLIN, 0}, {errors, POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? progressText : errorText).append(buffer, static_cast<size_t>(got));
        continue;
      }
      ::close(fds[i].fd);
      fds[i].fd = -1;
      --open;
    }
  }
}

}  // namespace

DriverRun RunDriver(const std::string& name, const std::string& directory, const FaultPlan& plan) {
  int progress[2];
  int errors[2];
  if (::pipe(progress) != 0 || ::pipe(errors) != 0) std::abort();
  TempDir reportDir;
  std::string report = reportDir.File("calls");
  pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::close(progress[0]);
    ::close(errors[0]);
    ::dup2(errors[1], 2);
    ::setenv("LD_PRELOAD", PHONEDB_FAULT_SHIM, 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    ::setenv("PHONEDB_FAULT_AT", std::to_string(plan.at).c_str(), 1);
    ::setenv("PHONEDB_FAULT_MODE", plan.mode.c_str(), 1);
    ::setenv("PHONEDB_FAULT_REPORT", report.c_str(), 1);
    std::string fd = std::to_string(progress[1]);
    ::execl(PHONEDB_FAULT_DRIVER, PHONEDB_FAULT_DRIVER, name.c_str(), directory.c_str(), fd.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(progress[1]);
  ::close(errors[1]);
  DriverRun run;
  std::string progressText;
  Drain(progress[0], errors[0], progressText, run.errors);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  std::istringstream lines(progressText);
  char what;
  int step;
  while (lines >> what >> step) (what == 'B' ? run.begun : run.ended) = step;
  std::string calls = ReadFile(report);
  if (!calls.empty()) run.calls = std::atol(calls.c_str());
  return run;
}

}  // namespace phonedb::testing
