// Rebuilding the phone-number index from the stored entries, for when the index cannot be
// trusted: at an opening that finds a change a stopped program left (the journal covers the
// store's blocks only), or on request of the tool; and mending the records of a few entries
// when only those can be out of step. The store is only read.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "phoneindex/phone_index.h"
#include "store/record_store.h"

namespace phonedb {

// The key of one stored entry and its four telephone areas (lines 1 to 3, then fax) as the
// image holds them, five bytes each.
struct StoredPhoneAreas {
  std::string key;
  std::array<std::string, 4> areas;
};

// Reads every stored entry of table `tableNumber` in key order (an entry under the null key
// first, when there is one) into `entries`, each block of the table once (WalkRecords). 0; -1
// when the table is not defined or the walk meets a damaged tree, with `entries` holding what
// was read before. Neither the working memory nor the journal is touched.
[[nodiscard]] StoreStatus ReadStoredPhoneAreas(RecordStore& store, int tableNumber,
                                               std::vector<StoredPhoneAreas>& entries);

// Adds to `build` the index records of every stored entry of table `tableNumber`: each entry's
// numbers in the order phone line 1, 2, 3, fax, entries in key order, read as
// ReadStoredPhoneAreas reads them (only the key and the four telephone areas of each record
// are looked at). 0 or -1 as for it.
[[nodiscard]] StoreStatus BuildIndexRecords(RecordStore& store, int tableNumber, IndexBuild& build);

// Replaces the whole index with what writing the stored entries one by one in key order would
// have given: each entry's numbers in the order phone line 1, 2, 3, fax; entries that share a
// number one after the other in key order; a number that an entry repeats once. 0; -1 (the
// index untouched) when the entries cannot be read, as for ReadStoredPhoneAreas. The index is
// replaced whole (PhoneIndex::ReplaceWithBuild): a stop leaves the old index or the new one,
// and an index that already holds exactly those records is left as it is.
//
// What the writes gave and a rebuild cannot: records sharing a number stood in the order their
// entries were written, and a rebuild puts them in key order, so the look-up by number cycles
// through them in key order afterwards. A number of the digit pair 32 five times
// ("3232323232") is stored as five blanks, which is what no number looks like: the write
// indexed it, the rebuild cannot see it and leaves it out. The look-up memory is emptied.
[[nodiscard]] StoreStatus RebuildIndex(RecordStore& store, PhoneIndex& index, int tableNumber);

// Brings the index records of `keys` (sorted, each once) in step with the stored entries of
// table `tableNumber`: each key's records become the numbers of its stored entry (none when no
// entry has the key), in the order RebuildIndex gives them, and the records of other keys stay
// as they are (PhoneIndex::ReplaceKeyRecords). For an index whose other records are already in
// step, such as after a change that touched only the entries of `keys`. 0; -1 (the index
// untouched) when an entry cannot be read, or the descent to the table's first entry meets a
// damaged node. Damage elsewhere in the tree is not looked for.
[[nodiscard]] StoreStatus MendIndexForKeys(RecordStore& store, PhoneIndex& index, int tableNumber,
                                           const std::vector<std::string>& keys);

}  // namespace phonedb
