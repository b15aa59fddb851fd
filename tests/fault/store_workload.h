// The store-level workload of the fault sweep: from an empty directory it creates the store,
// defines a table whose nodes are small (key 100 and record 200 bytes: three entries a leaf,
// ten an index node), writes enough entries in a shuffled order to split leaves and index
// nodes, grow the root twice and extend the file, replaces some, runs changes of a purge and
// a write together between BeginChange and CommitChange (as an entry change does), purges
// every entry (merging, sharing and shrinking the root to an empty leaf) and writes again.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fault/fault_workload.h"

namespace phonedb::testing {

inline constexpr int sweepTable = 1;
inline constexpr int sweepKeyLength = 100;
inline constexpr int sweepRecordLength = 200;

struct StoreStep {
  enum Kind { open, define, write, purge, purgeAndWrite };
  Kind kind = open;
  std::string key;        // written (write, purgeAndWrite) or purged (purge)
  int version = 0;        // of the record written
  std::string purgedKey;  // purgeAndWrite: purged before the write
};

std::vector<StoreStep> StoreWorkloadSteps();

// The record the workload writes under `key` in `version`.
std::string SweepRecord(const std::string& key, int version);

// The table's entries as the steps leave them; nothing while the table is not defined.
using StoreModel = std::optional<std::map<std::string, std::string>>;
void ApplyStep(const StoreStep& step, StoreModel& model);

void RunStoreWorkload(const std::string& directory, Progress& progress);
// One step: opens the store (playing back a journal left hot) and closes it.
void RunStoreOpen(const std::string& directory, Progress& progress);

}  // namespace phonedb::testing
