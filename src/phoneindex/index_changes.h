// Many changes of the phone-number index made in memory, for jobs that change many entries at
// once (an import): the records are read once, changed here as AddEntryNumbers and
// RemoveEntryNumbers would change the file, and written once (PhoneIndex::ReplaceRecords).
// The records read stay as they are; only what changes is kept apart, so that a few changes
// to a large index cost little beyond reading and writing it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "phoneindex/index_file.h"

namespace phonedb {

class IndexChanges {
 public:
  // Starts from `records`, the index as its file holds them (in file order).
  explicit IndexChanges(std::vector<IndexRecord> records);

  // What PhoneIndex::AddEntryNumbers and RemoveEntryNumbers do to the file, done here: a
  // record for each ten-digit number not yet held under the key; the record of each ten-digit
  // number under the key taken out. Keys are cut or blank-filled to 10.
  void AddEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);
  void RemoveEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);

  // The records now held: by number, the records of one number in the order they were added
  // (those read first), as ReplaceRecords then writes them.
  std::vector<IndexRecord> Records() const;

 private:
  // A record as number and key back to back: what identifies it.
  using Pair = std::array<char, IndexFile::kNumberLength + IndexFile::kKeyLength>;
  struct PairHash {
    size_t operator()(const Pair& pair) const;
  };
  static Pair PairOf(const std::string& number, const std::string& key);
  // Whether the records read hold the pair (and it has not been taken out since).
  bool InBase(const Pair& pair) const;
  void Add(const Pair& pair);
  void Remove(const Pair& pair);

  // The records read, sorted by number (stably, so a sound file's order stays).
  std::vector<IndexRecord> base_;
  std::unordered_set<Pair, PairHash> removedFromBase_;
  // The pairs added since, in order; `added_` maps those still held to their slot.
  std::vector<Pair> additions_;
  std::vector<bool> present_;
  std::unordered_map<Pair, uint32_t, PairHash> added_;
};

}  // namespace phonedb
