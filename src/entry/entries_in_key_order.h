// Walking the stored entries in key order without touching the form: each is unpacked into
// an entry of its own. Used by the search by words and by the jobs that read every entry.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/configuration.h"
#include "store/record_store.h"

namespace phonedb {

// Called with each entry's key (10 bytes, as stored) and the entry: field 0 and field 19
// hold the key, the other fields what the image holds (UnpackEntry). Answers false to stop.
using EntryVisit = std::function<bool(const std::string& key, const EntryFields& entry)>;

// Visits the entries of `table` in key order: from the first (the null key's entry, when
// there is one, comes first), or from the first key above `after`. Answers 0 when the walk
// reached the end or `visit` stopped it, and the store's negative status when a read failed
// (the walk stops there). The table must be defined.
StoreStatus VisitEntriesInKeyOrder(RecordStore& store, int table, const FieldTable& fields,
                                   const std::optional<std::string>& after,
                                   const EntryVisit& visit);

}  // namespace phonedb
