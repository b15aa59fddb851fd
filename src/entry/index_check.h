// The check of the phone-number index against the stored entries, for the tool's check and for
// tests: the index must hold exactly the stored entries' numbers under their keys, in the
// file's own form. It reads the store and the index files and changes neither (the store's
// record area excepted).
#pragma once

#include <string>
#include <vector>

#include "phoneindex/phone_index.h"
#include "store/record_store.h"

namespace phonedb {

// Checks the index of table `tableNumber`'s entries and appends each problem found to
// `problems`, in words, at most 20 of each kind with a count of the rest:
// - what CheckIndexFile finds in the file on its own (line form, CR LF, digits, order,
//   repeated pairs, an empty file, a "phno2key.tmp" left behind);
// - a number of a stored entry that the index does not hold under the entry's key;
// - a line whose key names no stored entry, or an entry that does not hold the line's number;
// - a stored telephone area that no write produces (neither five blanks nor five bytes of 0 to
//   99), which reads as no number.
// One case is no problem: a line of the number "3232323232" under an entry with a telephone
// area of five blanks. The write indexes that number, but stores it as five blanks, the mark of
// no number; the line is kept while the entry lives, and a rebuild leaves it out.
//
// 0 when the check ran (the index is sound when nothing was appended); -1 when the entries
// cannot be read (a table not defined, a damaged tree): only the file's own problems and a
// line saying so are appended then.
[[nodiscard]] StoreStatus CheckIndex(RecordStore& store, const PhoneIndex& index, int tableNumber,
                                     std::vector<std::string>& problems);

}  // namespace phonedb
