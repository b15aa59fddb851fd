// Finding a stored entry by words, as F8 does: the first entry in key order that holds every
// word (word_match.h), and from one found on to the next, after the last one the first
// again. Only reads the store; shows nothing and leaves the current entry alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "entry/entry_outcome.h"
#include "entry/entry_session.h"

namespace phonedb {

struct WordSearch {
  // kDone: an entry was found; kNotDone: no entry holds every word; kSoftwareError: the
  // store failed on the way (nothing is found then).
  EntryStatus status = EntryStatus::kNotDone;
  // The key of the entry found (10 bytes, as stored).
  std::optional<std::string> key;
};

// The first entry after `after` in key order that holds every one of `words` (UTF-8); when
// none after it does, or `after` is nothing, the first one from the start of the key order.
[[nodiscard]] WordSearch FindEntryByWords(EntrySession& session,
                                          const std::vector<std::string>& words,
                                          const std::optional<std::string>& after);

}  // namespace phonedb
