// Every stored entry in key order: the one walk over the entries' table, for the listing, the
// index rebuild and check, and the tool's jobs. The store is only read.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "entry/configuration.h"
#include "entry/entry_session.h"
#include "store/record_store.h"

namespace phonedb {

// How a walk ended.
struct StoredWalkEnd {
  // kOk when every entry was visited or the visit stopped the walk; otherwise the status of
  // the read that failed, or kDamaged when the keys the store gave did not ascend (a sound
  // tree gives each key once, in ascending order; anything else would not end).
  StoreStatus status = StoreStatus::kOk;
  bool stopped = false;            // the visit answered false
  bool failedAtFirstRead = false;  // the read under the null key failed, before any other
};

// Visits each entry of table `tableNumber` in key order with its key and its record's bytes,
// an entry under the null key first when there is one; `visit` answers false to stop. A table
// not defined fails the first read. With `after`, the walk starts at the first key above it
// instead (the null key's entry is not visited then).
using StoredRecordVisit = std::function<bool(const std::string& key, const std::string& record)>;
[[nodiscard]] StoredWalkEnd WalkStoredRecords(
    RecordStore& store, int tableNumber, const StoredRecordVisit& visit,
    const std::optional<std::string>& after = std::nullopt);

// Every entry of the session's table in key order, unpacked into an entry of the walk's own
// (FetchEntry's fields, field 0 holding the key), read block by block with WalkRecords (each
// block once; the record area is not used). A damaged tree ends the walk with kDamaged. A
// table not defined holds no entries here: the walk then ends at once with kOk.
[[nodiscard]] StoredWalkEnd VisitStoredEntries(
    EntrySession& session, const std::function<bool(const EntryFields&)>& visit,
    const std::optional<std::string>& after = std::nullopt);

}  // namespace phonedb
