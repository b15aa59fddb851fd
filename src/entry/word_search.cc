#include "entry/word_search.h"

#include "entry/entry_image.h"
#include "entry/stored_entries.h"
#include "entry/word_match.h"

namespace phonedb {

namespace {

WordSearch FirstHolding(EntrySession& session, const std::vector<std::string>& words,
                        const std::optional<std::string>& after) {
  WordSearch search;
  StoredWalkEnd walk = VisitStoredEntries(
      session,
      [&](const EntryFields& entry) {
        if (!HoldsEveryWord(SearchableOf(entry), words)) return true;
        search.key = entry[kKeyField];
        return false;
      },
      after);
  if (walk.status != StoreStatus::kOk) return {EntryStatusOf(walk.status), std::nullopt};
  if (search.key) search.status = EntryStatus::kDone;
  return search;
}

}  // namespace

WordSearch FindEntryByWords(EntrySession& session, const std::vector<std::string>& words,
                            const std::optional<std::string>& after) {
  WordSearch search = FirstHolding(session, words, after);
  if (search.status != EntryStatus::kNotDone || !after) return search;
  return FirstHolding(session, words, std::nullopt);
}

}  // namespace phonedb
