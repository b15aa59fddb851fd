// Opening the store for a run: the store file, and the entries' table with the lengths the
// configuration gives it.
#pragma once

#include <string>

#include "entry/entry_session.h"

namespace phonedb {

// Opens or creates the store file and makes sure the entries' table exists with the key
// length 10 and the configuration's record length. 0; positive when the store cannot be
// opened (another program holds it, a file of another block size) or the table cannot be
// defined; negative for a damaged store, one whose table has other lengths among them. The
// reason for a status other than 0 goes to `problem` when given.
//
// When a stopped program left a change half done (RecordStore::RecoveredAtOpen), the index is
// brought in step with the store as it was before that change, and only then is the change
// undone, so that a stop at any moment leaves the next opening a change to undo and an index it
// can bring in step. Only the index records of the keys the change's blocks held
// (RecordStore::ChangedKeys) are mended, each made its entry's numbers as they were before the
// change (MendIndexForKeys). The whole index is rebuilt from the entries instead (RebuildIndex's
// order) when
//   - the store flushes its changes (SyncsChanges, the default build): a power cut may have left
//     any part of an in-place insertion of the index, which moves records of other keys, and
//     may have lost the store's writes of the change (flushed only at its end) while keeping
//     the index's (flushed before them), so that the keys the file shows can miss one whose
//     records the index already holds;
//   - the entries' table was not defined before the change (a stopped first start: the index is
//     emptied, and the table is defined after the playback, in a change of its own);
//   - the file shows nothing of the change: each journalled block holds its old bytes and the
//     file is no longer than before it (a change stopped before its first write, or a journal
//     that was played back already, whose change can no longer be seen).
// A rebuilt index that the file already holds is not written again, only flushed. A store
// whose entries cannot be read for it answers -1 and is left as it was, the journal hot.
//
// With StoreLock::kShared (a job that only reads) the file must exist and is not changed: a
// table not yet defined answers 0 and reads as holding no entries (TableDefined tells).
[[nodiscard]] StoreStatus OpenSession(EntrySession& session, std::string* problem = nullptr,
                                      StoreLock lock = StoreLock::kExclusive);

}  // namespace phonedb
