// The workloads the fault driver runs under the fault shim, and what the sweep needs to check
// them: each workload is a fixed sequence of steps, and it reports on a pipe when it begins
// and when it has finished each step, so that after a stop the sweep knows which steps are
// complete and which one was in flight.
//
// Adding a workload: write a function that runs its steps in a directory (calling
// Progress::Begin and End around each step), and add it with its name to the table in
// fault_workload.cc; a sweep then runs it with RunDriver (fault_run.h) by that name.
#pragma once

#include <string>
#include <vector>

namespace phonedb::testing {

// Writes "B <step>" and "E <step>" lines to a pipe.
class Progress {
 public:
  explicit Progress(int fd) : fd_(fd) {}
  void Begin(int step) { Line('B', step); }
  void End(int step) { Line('E', step); }

 private:
  void Line(char what, int step);
  int fd_;
};

struct FaultWorkload {
  const char* name;
  // Runs the workload in `directory`; a step that does not end as the workload expects ends
  // the process with exit status 3 and a line on standard error.
  void (*run)(const std::string& directory, Progress& progress);
};

// Every workload the driver knows.
const std::vector<FaultWorkload>& FaultWorkloads();

// Ends the driver because a step went wrong.
[[noreturn]] void WorkloadFailed(const std::string& what);

}  // namespace phonedb::testing
