// Every entry of a table in key order, read block by block from the file: each node once,
// leaves left to right, without the working memory, the descent path or the journal, so that
// a job that reads a whole table (rebuilding the index, exporting, finding, compacting) costs
// one read of each block and changes nothing a following operation sees. And whether a key is
// stored, read the same way along one descent, for a job that asks of many keys (an import).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/record_store.h"

namespace phonedb {

// Calls `visit` with the key and the record of each entry of table `tableNumber` (1 to 20) in
// ascending key order; `visit` answers false to stop the walk. kOk when the walk ended (every
// entry visited, or `visit` stopped it); kNotFound when the table is not defined; kDamaged
// when the walk
// meets what a sound tree never holds (the checks of the descent: a node outside the file or
// held only in part, reached twice, with a count beyond its capacity, an empty node that is
// not the root leaf, keys that do not ascend or fall outside the range the parent gives, a
// last key that is not the parent's entry key), with
// the entries before it visited. The views are valid during the call only.
// `part` tells which bytes of each record `visit` reads (from `offset`, `length` of them; the
// whole record when `length` is negative), so that the walk asks memory for those ahead of
// time; the visit still gets the whole record.
using RecordVisit = std::function<bool(std::string_view key, std::string_view record)>;
struct RecordPart {
  int offset = 0;
  int length = -1;
};
[[nodiscard]] StoreStatus WalkRecords(const RecordStore& store, int tableNumber,
                                      const RecordVisit& visit, RecordPart part = {});

// Whether table `tableNumber` holds an entry with exactly `key`, found by one descent that reads
// the nodes on its way as the walk reads them (in place, nothing changed, nothing journalled)
// and checks each as the walk does: kOk when it does, kNotFound when it does not (or the table
// is not defined), kDamaged when a node on the way is not sound. Damage off the way is not
// seen; what is answered holds for the tree as its nodes on the way read. With `record`, the
// entry's record is copied there when it is found (left alone otherwise).
[[nodiscard]] StoreStatus FindStoredKey(const RecordStore& store, int tableNumber,
                                        std::string_view key, std::string* record = nullptr);

}  // namespace phonedb
