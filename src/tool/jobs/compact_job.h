// compact: the store rebuilt packed, every leaf and index node full, so that a store grown
// by writes (whose leaves a split leaves half full) takes the fewest blocks and has room again.
#pragma once

#include <ostream>

#include "entry/entry_session.h"
#include "tool/command_line.h"

namespace phonedb {

// Reads every entry of the program's store (open for writing) and builds the store anew from
// them, packed, beside it; the new file then replaces "database" by a rename under the lock
// (ReplacePacked), so a stop leaves the old store or the new one. The entries and the index
// do not change. Writes "compacted N entries: B blocks, now C" to `out`. A store whose entries
// cannot all be read is left alone and reported. Answers the exit status.
int RunCompact(EntrySession& session, std::ostream& out, std::ostream& err);

}  // namespace phonedb
