// Many changes of the phone-number index made in memory, for jobs that change many entries at
// once (an import): the records are read once, changed here as AddEntryNumbers and
// RemoveEntryNumbers would change the file, and written once (PhoneIndex::ReplaceWithChanges).
// The records read stay as they are, each as its number read as an integer and its key;
// only what changes is kept apart, so that a few changes to a large index cost little beyond
// reading and writing it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "phoneindex/index_file.h"

namespace phonedb {

class IndexChanges {
 public:
  // Starts from `records`, the index as its file holds them (in file order).
  explicit IndexChanges(const std::vector<IndexRecord>& records);
  // Starts from the bytes of the index file (PhoneIndex::ReadFileBytes), records of 23 bytes.
  explicit IndexChanges(std::string_view fileBytes);

  // What PhoneIndex::AddEntryNumbers and RemoveEntryNumbers do to the file, done here: a
  // record for each ten-digit number not yet held under the key; the record of each ten-digit
  // number under the key taken out. Keys are cut or blank-filled to 10.
  void AddEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);
  void RemoveEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);

  // The index file's bytes for the records now held: by number, the records of one number in
  // the order they were added (those read first), each (number, key) pair once, numbers of
  // ten digits only; what PhoneIndex::ReplaceRecords writes for them.
  std::string FileBytes() const;
  // The same records one by one.
  std::vector<IndexRecord> Records() const;

 private:
  using Key = std::array<char, IndexFile::kKeyLength>;
  struct Held {
    uint64_t number = 0;
    Key key{};
  };
  // A record as number and key back to back: what identifies an addition.
  using Pair = std::array<char, IndexFile::kNumberLength + IndexFile::kKeyLength>;
  struct PairHash {
    size_t operator()(const Pair& pair) const;
  };
  static Pair PairOf(const std::string& number, const std::string& key);
  static Held HeldOf(const Pair& pair);
  // Keeps what was read: ten-digit numbers only, sorted by number (stably, so a sound file's
  // order stays), each pair once.
  void Settle();
  // The place of the pair among the records read and not taken out since; -1 when none.
  int64_t FindInBase(const Held& held) const;
  void Add(const Pair& pair);
  void Remove(const Pair& pair);
  // The records now held, in file order, to `take`.
  template <typename Take>
  void EachHeld(Take take) const;

  std::vector<Held> base_;
  std::vector<bool> removed_;  // by place in base_
  // The pairs added since, in order; `added_` maps those still held to their slot.
  std::vector<Pair> additions_;
  std::vector<bool> present_;
  std::unordered_map<Pair, uint32_t, PairHash> added_;
};

}  // namespace phonedb
