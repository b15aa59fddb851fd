// Writing many entries in one go, for the tool's import: each entry is stored as WriteEntry
// stores it (the same record, the same index records), but all of them inside one change of
// the store, with the phone-number index changed in memory and written once, sorted, at the
// end (PhoneIndex::ReplaceWithChanges). A stop of the program before Finish has ended leaves the
// journal hot: the next opening (OpenSession) brings the index back in step and undoes every
// write of the change, so the store is as before the import and the index in step.
//
// Into a store without entries, the entries are gathered instead and Finish builds the store
// packed from them (ReplacePacked). So it is too when a store that holds entries fills up
// before the import has ended: the change is undone, the entries the store holds with those
// written so far are gathered, and the import goes on gathering, for a packed build over the
// old and the new entries together (which holds about twice what entries written one at a
// time in key order fit).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "entry/entry_session.h"
#include "entry/gathered_entries.h"
#include "phoneindex/index_changes.h"

namespace phonedb {

class BulkWrite {
 public:
  // `session`'s store must be open for writing, with no change open.
  explicit BulkWrite(EntrySession& session);
  BulkWrite(const BulkWrite&) = delete;
  BulkWrite& operator=(const BulkWrite&) = delete;
  // Ends the change as Finish does when Finish has not been called.
  ~BulkWrite();

  // Begins the change (or, into a store without entries, the gathering) and reads the index.
  // kOk, or the store's status (nothing begun).
  [[nodiscard]] StoreStatus Begin();
  // Stores `record` (the configuration's record length) under `key` (an entry key, upper
  // case), replacing the entry with that key (`replaced` then set), and changes the index as
  // WriteEntry would: the old entry's numbers out, `numbers` (ten digits or ten blanks each)
  // in. kOk; or the store's status, with nothing changed: kStoreFull when not even a packed
  // store of the entries would fit the file, kDamaged when the store's nodes on the way (or,
  // for the packed path, anywhere) are not sound.
  [[nodiscard]] StoreStatus Write(const std::string& key, const std::string& record,
                                  const std::array<std::string, 4>& numbers, bool& replaced);
  // Writes the index and ends the change, or builds the packed store and index; 0, or the
  // status of ReplacePacked.
  [[nodiscard]] StoreStatus Finish();
  // Ends without keeping anything: the change undone (the store as before Begin, the index
  // not written), or the gathered entries dropped. For an import that met a damaged store.
  // kOk, or the status of the undoing (the journal then stays hot, and the next opening
  // undoes the change).
  [[nodiscard]] StoreStatus Abandon();

 private:
  StoreStatus WriteGathered(const std::string& key, const std::string& record,
                            const std::array<std::string, 4>& numbers, bool& replaced);
  // Turns the open change into a gathering: the entries the store holds now (the old ones and
  // those written in the change) gathered, the change undone. kOk; kStoreFull, with the change
  // as it was, when the store cannot be built packed (another table, more entries than a
  // packed store holds); kDamaged, the same, when the tree does not read whole.
  StoreStatus GatherInstead();
  void StartGathering();

  EntrySession& session_;
  std::optional<IndexChanges> index_;
  bool open_ = false;
  bool written_ = false;  // a write into the store went through
  // Whether the entries are gathered for a packed build, and those gathered.
  bool packed_ = false;
  GatheredEntries gathered_;
  std::string old_;          // the record a write replaces, in the room the last one left
  int64_t mostEntries_ = 0;  // what a packed store can hold
};

}  // namespace phonedb
