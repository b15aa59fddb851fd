// Running a fault workload in a child process under the fault shim, and reading back how far
// it got.
#pragma once

#include <string>

namespace phonedb::testing {

struct FaultPlan {
  long at = 0;                // act at this counted call; 0: never
  std::string mode = "stop";  // stop, enospc, eio or efbig (see fault_shim.cc)
};

struct DriverRun {
  bool killed = false;  // stopped by the shim
  int exitStatus = -1;  // when it exited
  std::string errors;   // its standard error
  int begun = -1;       // the last step begun, -1 for none
  int ended = -1;       // the last step finished, -1 for none
  long calls = -1;      // counted calls, when it ended normally
  // The step in flight when it ended, or -1.
  int InFlight() const { return begun > ended ? begun : -1; }
};

// Runs workload `name` in `directory` with `plan`.
DriverRun RunDriver(const std::string& name, const std::string& directory, const FaultPlan& plan);

}  // namespace phonedb::testing
