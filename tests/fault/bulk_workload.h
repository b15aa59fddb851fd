// The bulk workload of the fault sweep: the jobs that change many entries at once or replace
// the store file, from an empty directory. The first step is the first start; then an import
// into the empty store (gathered and built packed, the store and index replaced whole), an
// import into the store that now holds entries (new ones and replacements, one change of the
// store, the index written once), a compaction (the store rebuilt packed and renamed over
// itself), and last two entries written as F2 writes them, into the packed tree, one step each.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fault/entry_workload.h"
#include "fault/fault_workload.h"

namespace phonedb::testing {

struct BulkStep {
  enum Kind { open, import, compact, write };
  Kind kind = open;
  // import: the entries written, in order, by key; write: the one entry written.
  std::vector<std::pair<std::string, EntryValue>> entries;
};

std::vector<BulkStep> BulkWorkloadSteps();
void ApplyBulkStep(const BulkStep& step, EntryModel& model);

void RunBulkWorkload(const std::string& directory, Progress& progress);

}  // namespace phonedb::testing
