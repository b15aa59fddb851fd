// The entry operations that take entries out of the store: read by key, read the next entry
// in key order, look an entry up without touching the entry, and purge. None draws: each
// answers its status, and the caller shows the entry as it then stands.
#pragma once

#include <string>
#include <string_view>

#include "entry/configuration.h"
#include "entry/entry_outcome.h"
#include "entry/entry_session.h"

namespace phonedb {

enum class ReadMode {
  kByKey,    // the entry whose key equals the search key
  kNextKey,  // the entry with the smallest key above it
};

// Upper-cases the key in field 0, then runs FetchEntry under it. (The listing reads under
// field 0 as it stands: FetchEntry itself.)
[[nodiscard]] EntryStatus ReadEntry(EntrySession& session, EntryFields& entry, ReadMode mode);

// Reads the entry under `searchKey` (kByKey) or the one after it in key order (kNextKey). On
// success fills fields 1..18 and 20..33 from the stored image, field 19 with the key found,
// and with kNextKey also field 0 with it. On any other status the entry is unchanged.
[[nodiscard]] StoreStatus FetchEntry(EntrySession& session, EntryFields& entry, ReadMode mode,
                                     std::string searchKey);

// Fills fields 1..18 and 20..33 of `entry` from the image at the front of a stored `record`,
// and field 19 with `key`, the key it was stored under.
void TakeStoredEntry(const FieldTable& fields, EntryFields& entry, const std::string& key,
                     std::string_view record);

// Reads the entry under the upper-cased key of field 0 into the store's record area without
// changing the entry.
[[nodiscard]] EntryStatus LookUpEntry(EntrySession& session, const EntryFields& entry);

// Removes the entry under the upper-cased key of field 0 from the phone-number index and the
// store. Precondition: LookUpEntry has just answered kDone for the same field 0, so the record
// area holds the stored image. Field 19 becomes field 0 as typed. The purge and the index
// change are one change of the store, as for WriteEntry; the index changes only when the
// store answered kOk.
[[nodiscard]] EntryStatus PurgeEntry(EntrySession& session, EntryFields& entry);

}  // namespace phonedb
