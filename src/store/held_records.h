// Records of a file held in memory to be written later: each record once, with its newest
// bytes, found by its index. The store file keeps the blocks a change writes here and writes
// them when the change ends, in runs of consecutive records, so that a block the change
// rewrites many times (the directory, an index node) reaches the file once, and blocks that
// lie side by side (those the file grew by) go in one call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "store/block_size.h"

namespace phonedb {

class HeldRecords {
 public:
  using Bytes = std::array<unsigned char, kBlockSize>;
  // A run of consecutive held records: the index of the first, and each one's bytes in order.
  using RunVisit = std::function<void(int64_t first, const std::vector<const unsigned char*>&)>;

  // Keeps `bytes` as record `index`'s newest bytes (`index` 0 or more), in place of any held
  // before.
  void Hold(int64_t index, const Bytes& bytes);
  // The held bytes of record `index`, or nullptr when it is not held. Valid until the next
  // Hold, Release or Clear.
  const unsigned char* Find(int64_t index) const;
  // Holds record `index` no longer (nothing happens when it is not held).
  void Release(int64_t index);
  // Holds no record at or past `index` any longer.
  void ReleaseFrom(int64_t index);
  void Clear();
  size_t Size() const { return indices_.size(); }
  bool Empty() const { return indices_.empty(); }
  // Visits the held records in ascending order of index, as runs of consecutive records of at
  // most `longest` records each.
  void VisitRuns(size_t longest, const RunVisit& visit) const;

 private:
  // By record index: the slot of bytes_ that holds it, plus one; 0 when it is not held.
  std::vector<uint32_t> slotOf_;
  std::vector<Bytes> bytes_;
  std::vector<int64_t> indices_;  // by slot: the record it holds
};

}  // namespace phonedb
