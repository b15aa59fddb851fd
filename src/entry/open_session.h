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
// When the store undid a change a stopped program left half done (RecordStore::RecoveredAtOpen),
// the index is rebuilt from the stored entries (RebuildIndex: entries sharing a number are then
// in key order), in a change of its own, so that a stop during the rebuild has the next opening
// rebuild again; a store whose entries cannot be read for it answers -1.
//
// With StoreLock::kShared (a job that only reads) the file must exist and is not changed: a
// table not yet defined answers 0 and reads as holding no entries (TableDefined tells).
[[nodiscard]] StoreStatus OpenSession(EntrySession& session, std::string* problem = nullptr,
                                      StoreLock lock = StoreLock::kExclusive);

}  // namespace phonedb
