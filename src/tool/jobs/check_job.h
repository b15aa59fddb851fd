// check and rebuild-index: whether the store and the index can be trusted, and a fresh index
// made from the entries.
#pragma once

#include <ostream>

#include "entry/entry_session.h"
#include "tool/command_line.h"

namespace phonedb {

// check: the store checker on the entries' table and the free-block list, then the index
// against the stored entries (record/index_check.h), then the lines of import-keys.txt when
// there is one (import_keys.h; a key whose entry was purged since is no problem: the next
// import writes the card afresh under it), then the sync state when there is one
// (sync_state.h: each line that is not as its format says). Writes each problem on a line of
// its own to `out`, then the summary "entries 4, blocks 17, free blocks 12, index lines 6,
// problems 0".
// 0 when nothing was found, 1 otherwise.
[[nodiscard]] int RunCheck(EntrySession& session, std::ostream& out);

// rebuild-index: writes the index afresh from the stored entries (record/index_rebuild.h),
// replacing the file whole; says how many lines it holds. 1 with a message when the entries
// cannot be read (a damaged store: run check).
[[nodiscard]] int RunRebuildIndex(EntrySession& session, std::ostream& out, std::ostream& err);

}  // namespace phonedb
