// Replacing the store file by a packed one built beside it (PackedBuild), and the
// phone-number index with it, so that a stop of the program at any moment leaves the old
// store with its index or the new store with its index, each whole.
//
// The steps: the new store is built whole at RecordStore::BuildPath() (flushed as the store
// flushes its changes); the new index is staged whole (PhoneIndex::StageRecords); the built
// file is renamed over "database" under the store's lock (RecordStore::TakeBuiltFile), the
// moment the replacement takes effect; the staged index is put in place (CommitStaged).
// FinishStoppedReplace, at every opening for writing, completes what a stop left: a built file
// still there means the rename did not happen, and it goes with any staged index; a staged
// index without a built file means the rename happened, and the index is put in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "entry/entry_session.h"
#include "phoneindex/index_file.h"

namespace phonedb {

// Gives the entries of the table to build: calls `add` with each key and record in ascending
// key order.
using EntryAdder = std::function<void(std::string_view key, std::string_view record)>;
using PackedEntries = std::function<void(const EntryAdder& add)>;
// Gives the records of the new index; asked once the table is built, so that what gave the
// entries can be let go first.
using PackedIndex = std::function<std::vector<IndexRecord>()>;

// Builds the entries' table packed from the `count` entries `entries` gives and makes it the
// store; with `indexRecords`, the index becomes the records it gives (sorted as
// ReplaceRecords sorts them), otherwise (nullptr) it stays as it is. kOk; kStoreFull when a packed
// table of `count` entries would not fit the file, kNotFound when the store holds a table besides
// the entries' (the build holds one table), kDamaged when the store is not open for writing or a
// change is open; nothing is changed then.
[[nodiscard]] StoreStatus ReplacePacked(EntrySession& session, int64_t count,
                                        const PackedEntries& entries,
                                        const PackedIndex& indexRecords);

// Whether the store holds no table but the entries' one (those ReplacePacked can build).
bool OnlyEntriesTable(const EntrySession& session);

// At an opening for writing, once the store is open under its lock: completes or undoes a
// replacement a stopped program left (see above).
void FinishStoppedReplace(EntrySession& session);

// For an opening that only reads: whether a stopped replacement left the index to be put in
// place (the store is new, the index not yet).
bool StoppedReplacePending(const EntrySession& session);

}  // namespace phonedb
