#include "fault/fault_workload.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fault/bulk_workload.h"
#include "fault/entry_workload.h"
#include "fault/import_workload.h"
#include "fault/store_workload.h"
#include "fault/sync_workload.h"

namespace phonedb::testing {

void Progress::Line(char what, int step) {
  std::string line = std::string(1, what) + " " + std::to_string(step) + "\n";
  if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    WorkloadFailed("cannot report progress");
  }
}

const std::vector<FaultWorkload>& FaultWorkloads() {
  static const std::vector<FaultWorkload> workloads = {
      {"store", RunStoreWorkload},   {"store-open", RunStoreOpen},
      {"entry", RunEntryWorkload},   {"entry-open", RunEntryOpen},
      {"bulk", RunBulkWorkload},     {"bulk-full", RunBulkFullWorkload},
      {"import", RunImportWorkload}, {"sync", RunSyncWorkload},
  };
  return workloads;
}

void WorkloadFailed(const std::string& what) {
  std::fprintf(stderr, "fault driver: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(3);
}

}  // namespace phonedb::testing
