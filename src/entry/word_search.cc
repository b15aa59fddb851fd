#include "entry/word_search.h"

#include "entry/entries_in_key_order.h"
#include "entry/word_match.h"

namespace phonedb {

namespace {

WordSearch FirstHolding(RecordStore& store, int table, const FieldTable& fields,
                        const std::vector<std::string>& words,
                        const std::optional<std::string>& after) {
  WordSearch search;
  search.status = VisitEntriesInKeyOrder(store, table, fields, after,
                                         [&](const std::string& key, const EntryFields& entry) {
                                           if (!HoldsEveryWord(SearchableOf(entry), words))
                                             return true;
                                           search.key = key;
                                           return false;
                                         });
  if (search.status != StoreStatus::kOk) search.key.reset();
  return search;
}

}  // namespace

WordSearch FindEntryByWords(RecordStore& store, int table, const FieldTable& fields,
                            const std::vector<std::string>& words,
                            const std::optional<std::string>& after) {
  WordSearch search = FirstHolding(store, table, fields, words, after);
  if (search.status != StoreStatus::kOk || search.key || !after) return search;
  return FirstHolding(store, table, fields, words, std::nullopt);
}

}  // namespace phonedb
