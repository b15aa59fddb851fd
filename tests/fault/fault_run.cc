#include "fault/fault_run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace phonedb::testing {

namespace {

// The driver's server, started once with the shim preloaded, and the pipes to it.
class Server {
 public:
  Server() {
    int requests[2];
    int answers[2];
    if (::pipe(requests) != 0 || ::pipe(answers) != 0) std::abort();
    ::signal(SIGPIPE, SIG_IGN);
    pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
      ::dup2(requests[0], 0);
      ::dup2(answers[1], 1);
      ::close(requests[1]);
      ::close(answers[0]);
      ::setenv("LD_PRELOAD", PHONEDB_FAULT_SHIM, 1);
      ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
      ::execl(PHONEDB_FAULT_DRIVER, PHONEDB_FAULT_DRIVER, "serve", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(requests[0]);
    ::close(answers[1]);
    to_ = ::fdopen(requests[1], "w");
    from_ = ::fdopen(answers[0], "r");
  }

  DriverRun Run(const std::string& name, const std::string& directory, const FaultPlan& plan) {
    std::fprintf(to_, "%s %s %ld %s\n", name.c_str(), directory.c_str(), plan.at,
                 plan.mode.c_str());
    std::fflush(to_);
    DriverRun run;
    int killed = 0;
    size_t errorLength = 0, progressLength = 0;
    if (std::fscanf(from_, "%d %d %zu %zu", &killed, &run.exitStatus, &errorLength,
                    &progressLength) != 4 ||
        std::fgetc(from_) != '\n') {
      run.errors = "the fault driver's server did not answer";
      return run;
    }
    run.killed = killed != 0;
    run.errors = Read(errorLength);
    std::istringstream lines(Read(progressLength));
    char what;
    long number;
    while (lines >> what >> number) {
      if (what == 'B') run.begun = static_cast<int>(number);
      if (what == 'E') run.ended = static_cast<int>(number);
      if (what == 'C') run.calls = number;
    }
    return run;
  }

 private:
  std::string Read(size_t length) {
    std::string bytes(length, '\0');
    if (length > 0 && std::fread(bytes.data(), 1, length, from_) != length) bytes.clear();
    return bytes;
  }

  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

}  // namespace

DriverRun RunDriver(const std::string& name, const std::string& directory, const FaultPlan& plan) {
  static Server server;
  return server.Run(name, directory, plan);
}

}  // namespace phonedb::testing
