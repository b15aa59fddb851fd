// Many changes of the phone-number index made in memory, for jobs that change many entries at
// once (an import): the records are read once, changed here as AddEntryNumbers and
// RemoveEntryNumbers would change the file, and written once (PhoneIndex::ReplaceRecords).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "phoneindex/index_file.h"

namespace phonedb {

class IndexChanges {
 public:
  // Starts from `records`, the index as its file holds them (in file order).
  explicit IndexChanges(const std::vector<IndexRecord>& records);

  // What PhoneIndex::AddEntryNumbers and RemoveEntryNumbers do to the file, done here: a
  // record for each ten-digit number not yet held under the key; the record of each ten-digit
  // number under the key taken out. Keys are cut or blank-filled to 10.
  void AddEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);
  void RemoveEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);

  // The records now held, in the order they were added (those read first): ReplaceRecords
  // sorts them by number and so keeps records of one number in that order.
  std::vector<IndexRecord> Records() const;

 private:
  // A record as number and key back to back: what identifies it.
  using Pair = std::array<char, IndexFile::kNumberLength + IndexFile::kKeyLength>;
  struct PairHash {
    size_t operator()(const Pair& pair) const;
  };
  static Pair PairOf(const std::string& number, const std::string& key);
  void Add(const Pair& pair);

  // Every pair ever held, in the order added; `held_` maps the ones still held to their slot.
  std::vector<Pair> pairs_;
  std::vector<bool> present_;
  std::unordered_map<Pair, uint32_t, PairHash> held_;
};

}  // namespace phonedb
