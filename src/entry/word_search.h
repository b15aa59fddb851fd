// Finding a stored entry by words, as F8 does: the first entry in key order that holds every
// word (word_match.h), and from one found on to the next, after the last one the first
// again. Only reads the store; shows nothing and leaves the form's entry alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "store/record_store.h"

namespace phonedb {

struct WordSearch {
  // kOk, or the store's software error when a read failed; nothing is found then.
  StoreStatus status = StoreStatus::kOk;
  // The key of the entry found (10 bytes, as stored); nothing when no entry holds every word.
  std::optional<std::string> key;
};

// The first entry after `after` in key order that holds every one of `words` (UTF-8); when
// none after it does, or `after` is nothing, the first one from the start of the key order.
// The table must be defined.
WordSearch FindEntryByWords(RecordStore& store, int table, const FieldTable& fields,
                            const std::vector<std::string>& words,
                            const std::optional<std::string>& after);

}  // namespace phonedb
