// Runs fault workloads for the sweeps, under the fault shim (LD_PRELOAD).
//
//   fault_driver WORKLOAD DIRECTORY PROGRESS_FD
//     runs one workload, the shim armed from the environment; progress lines go to
//     PROGRESS_FD.
//   fault_driver serve
//     runs one workload for each request line "WORKLOAD DIRECTORY AT MODE" on standard
//     input, each in a child process forked for it with the shim armed for AT and MODE, and
//     answers each with a line "KILLED EXIT_STATUS CALLS ERRORS_LENGTH PROGRESS_LENGTH"
//     followed by the child's standard error and progress lines, on standard output. Forking
//     a started process is much cheaper than starting one, which keeps a sweep of a thousand
//     runs short, in a sanitizer build as well.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fault/fault_workload.h"

namespace phonedb::testing {
namespace {

const FaultWorkload& Find(const std::string& name) {
  for (const FaultWorkload& workload : FaultWorkloads()) {
    if (name == workload.name) return workload;
  }
  WorkloadFailed("no workload " + name);
}

template <typename Function>
Function ShimFunction(const char* name) {
  void* symbol = dlsym(RTLD_DEFAULT, name);
  if (symbol == nullptr) WorkloadFailed(std::string("the fault shim is not loaded: no ") + name);
  return reinterpret_cast<Function>(symbol);
}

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

void Serve() {
  auto arm = ShimFunction<void (*)(long, const char*)>("phonedb_fault_arm");
  auto calls = ShimFunction<long (*)()>("phonedb_fault_calls");
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream request(line);
    std::string name, directory, mode;
    long at = 0;
    if (!(request >> name >> directory >> at >> mode)) WorkloadFailed("bad request: " + line);
    const FaultWorkload& workload = Find(name);
    int progress[2];
    int errors[2];
    if (::pipe(progress) != 0 || ::pipe(errors) != 0) WorkloadFailed("no pipes");
    std::cout.flush();
    pid_t child = ::fork();
    if (child < 0) WorkloadFailed("cannot fork");
    if (child == 0) {
      ::close(progress[0]);
      ::close(errors[0]);
      ::dup2(errors[1], 2);
      arm(at, mode.c_str());
      Progress reporter(progress[1]);
      workload.run(directory, reporter);
      std::string count = "C " + std::to_string(calls()) + "\n";
      if (::write(progress[1], count.data(), count.size()) < 0) std::_Exit(4);
      std::_Exit(0);
    }
    ::close(progress[1]);
    ::close(errors[1]);
    std::string progressText, errorText;
    Drain(progress[0], errors[0], progressText, errorText);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::cout << (killed ? 1 : 0) << ' ' << exitStatus << ' ' << errorText.size() << ' '
              << progressText.size() << '\n'
              << errorText << progressText;
    std::cout.flush();
  }
}

}  // namespace
}  // namespace phonedb::testing

int main(int argc, char** argv) {
  using namespace phonedb::testing;
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) {
    Serve();
    return 0;
  }
  if (argc != 4) WorkloadFailed("usage: fault_driver WORKLOAD DIRECTORY PROGRESS_FD | serve");
  Progress progress(std::atoi(argv[3]));
  Find(argv[1]).run(argv[2], progress);
  return 0;
}
