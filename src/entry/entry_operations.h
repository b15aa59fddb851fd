// The entry operations that take entries out of the store: read by key, read the next entry
// in key order, look an entry up without touching the form, and purge. None shows a message;
// the only screen output is the key, written again at its place on the form.
#pragma once

#include "core/program.h"

namespace phonedb {

inline constexpr int kReadByKey = 0;    // the entry whose key equals the search key
inline constexpr int kReadNextKey = 1;  // the entry with the smallest key above it

// Upper-cases the key in field 0 and shows it, then runs FetchEntry under field 0. (The
// listing reads under field 0 as it stands, showing nothing: FetchEntry itself.)
StoreStatus ReadEntry(Program& program, int readMode);

// Reads the entry under `searchKey` (read mode 0) or the one after it in key order (read mode
// 1). On success fills fields 1..18 and 20..33 from the stored image, field 19 with the key
// found, and in read mode 1 also field 0 with it. On any other status the entry is unchanged.
StoreStatus FetchEntry(Program& program, int readMode, std::string searchKey);

// Reads the entry under the upper-cased key of field 0 into the store's record area without
// changing the entry; field 0 is shown again unchanged.
StoreStatus LookUpEntry(Program& program);

// Removes the entry under the upper-cased key of field 0 from the phone-number index and the
// store. Precondition: LookUpEntry has just answered 0 for the same field 0, so the record
// area holds the stored image. Field 19 becomes field 0 as typed. The purge and the index
// change are one change of the store, as for WriteEntry; the index changes only when the
// store answered 0.
StoreStatus PurgeEntry(Program& program);

// Writes field 0 at its place on the form and puts the cursor back at the editor cursor.
void ShowKey(Program& program);

}  // namespace phonedb
