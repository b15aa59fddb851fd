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

// The workload of an import into a store that is full one entry at a time: a store written in
// key order to its limit (its leaves half full, every entry sharing one number), prepared
// once and copied for each run; then the first start, and an import of a replacement and new
// entries, which fills the store, is undone and goes on built packed over the old entries and
// the new.
std::vector<BulkStep> BulkFullWorkloadSteps();
// Writes the full store into the empty `directory`: each entry as F2 writes it, all in one
// change, then the index rebuilt.
void BuildFullStore(const std::string& directory);
void RunBulkFullWorkload(const std::string& directory, Progress& progress);

}  // namespace phonedb::testing
