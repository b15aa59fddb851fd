// backup: a consistent copy of the store and the index, taken while no program can change
// them.
#pragma once

#include <ostream>

#include "entry/entry_session.h"
#include "tool/command_line.h"

namespace phonedb {

// Copies "database" and "phno2key.txt" of the program's directory, whose store is open under
// the shared lock (so no program changes either file meanwhile), into request.destination
// (created when absent, with every missing folder above it, mode 700; not the directory
// itself). Each copy goes to a temporary name there, reaches the disk and is renamed into
// place; an index file the destination holds is removed when the directory has none, since no
// index means no numbers. The destination's store, when it has one, is held under its
// exclusive lock meanwhile, and the copy is refused, with nothing changed, when a program has
// it open there or a stopped program left a change unfinished there (its journal hot: the next
// start would play it over the copy). An old journal the destination holds is removed with the
// copy in place. import-keys.txt and database-sync, the import's and the sync's memory of the
// store, are copied with it (and the destination's removed when the directory has none).
// Answers the exit status.
[[nodiscard]] int RunBackup(EntrySession& session, const ToolRequest& request, std::ostream& out,
                            std::ostream& err);

}  // namespace phonedb
