// The sync's workload of the fault sweep: one sync of a directory with its vdir
// (DIRECTORY/vdir), from what a Prepare function put there: entries and cards meeting for the
// first time, or a directory synced once and changed on both sides since. The outcome of a
// sync is fixed by what it starts from (the date is fixed too), so a stopped one is judged
// against an uninterrupted one.
#pragma once

#include <string>

#include "fault/fault_workload.h"

namespace phonedb::testing {

// The vdir of a workload directory.
std::string SyncVdirOf(const std::string& directory);

// Entries in the store and cards from elsewhere in the vdir, never synced: one card the same
// contact as an entry by names and number, one with the UID of an entry's own card but other
// values (a conflict at the first meeting), others new on each side.
void PrepareFirstSync(const std::string& directory);

// PrepareFirstSync, synced, then changed on both sides: entries changed, purged and added,
// cards changed, removed and added, one contact changed on both sides, one changed on one
// side and removed on the other.
void PrepareChangedSides(const std::string& directory);

// Runs phonedb-tool sync on `directory` in this process with the workload's fixed date;
// answers its exit status, with what it wrote in `out`.
int RunSyncHere(const std::string& directory, std::string& out);

// One step: the sync.
void RunSyncWorkload(const std::string& directory, Progress& progress);

}  // namespace phonedb::testing
