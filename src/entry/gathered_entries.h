// The entries an import gathers for a packed build, held compactly: one flat buffer of keys
// and records, each record with its runs of a repeated byte (the blanks that pad its fields,
// the zero bytes after its image) written as a count, and a hash table of entry numbers for
// finding a key. A record of a few hundred bytes so takes about what its text takes, with no
// allocation of its own.
//
// Keys are of one length (the table's), records of one length; a key stored again replaces
// its record (the old bytes stay in the buffer, unused: an import repeats few keys).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace phonedb {

class GatheredEntries {
 public:
  GatheredEntries(size_t keyLength, size_t recordLength);

  size_t Size() const { return entries_.size(); }
  // Sets `record` to the record stored under `key` and answers true; false when there is none.
  bool Find(std::string_view key, std::string& record) const;
  // Stores `record` (recordLength bytes) under `key` (keyLength bytes), replacing the record
  // stored under it.
  void Put(std::string_view key, std::string_view record);
  // Calls `visit` with each key and record in ascending key order (keys compared byte by byte
  // as unsigned values). The views are valid during the call only.
  void VisitInKeyOrder(
      const std::function<void(std::string_view key, std::string_view record)>& visit) const;
  // Lets every entry go, and the memory with them.
  void Clear();

 private:
  static constexpr size_t kChunkSize = size_t{1} << 20;

  std::string_view KeyOf(uint32_t entry) const;
  const char* StartOf(uint32_t entry) const;
  void Decode(uint32_t entry, std::string& record) const;
  // The table slot holding `key`'s entry, or the empty slot where it would go.
  size_t SlotOf(std::string_view key) const;
  void Grow();

  size_t keyLength_;
  size_t recordLength_;
  // Each entry: its key, then its record as runs (see gathered_entries.cc), in chunks of
  // about kChunkSize bytes that are filled and never moved (a buffer that doubled would, for
  // a moment, take three times what it holds).
  std::vector<std::string> chunks_;
  std::string encoded_;            // the entry being stored
  std::vector<uint64_t> entries_;  // where each entry starts: chunk << 32 | offset in it
  std::vector<uint32_t> table_;    // entry number + 1 by the key's hash; 0 for an empty slot
};

}  // namespace phonedb
