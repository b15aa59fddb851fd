// Runs one fault workload, for the sweeps: fault_driver WORKLOAD DIRECTORY PROGRESS_FD.
// The sweep starts it with the fault shim preloaded; progress lines go to PROGRESS_FD.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fault/fault_workload.h"

int main(int argc, char** argv) {
  using namespace phonedb::testing;
  if (argc != 4) WorkloadFailed("usage: fault_driver WORKLOAD DIRECTORY PROGRESS_FD");
  for (const FaultWorkload& workload : FaultWorkloads()) {
    if (std::strcmp(workload.name, argv[1]) != 0) continue;
    Progress progress(std::atoi(argv[3]));
    workload.run(argv[2], progress);
    return 0;
  }
  WorkloadFailed(std::string("no workload ") + argv[1]);
}
