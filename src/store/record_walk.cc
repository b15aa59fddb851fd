#include "store/record_walk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/key_order.h"
#include "store/record_store_internals.h"

namespace phonedb {

namespace {

constexpr int kHeader = RecordStore::kNodeHeaderSize;

// The keys a node's parent lets it hold, as KeyRange gives them, held as views of the nodes
// above it, which stay in place while the walk is below them.
struct RangeInView {
  std::string_view low;
  std::string_view high;
  bool hasLow = false;
  bool hasHigh = false;

  bool Holds(std::string_view first, std::string_view last) const {
    return (!hasLow || CompareKeys(first, low) > 0) && (!hasHigh || CompareKeys(last, high) <= 0);
  }
};

int Int16(const unsigned char* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

class Walk {
 public:
  Walk(const RecordStore& store, const TableSlot& slot, const RecordVisit& visit, RecordPart part)
      : store_(store),
        keyLength_(slot.keyLength),
        recordLength_(slot.recordLength),
        visit_(visit),
        seen_(static_cast<size_t>(std::min<int64_t>(store.BlockCount(), 32768))),
        height_(slot.height) {
    leafSize_ = keyLength_ + recordLength_;
    indexSize_ = keyLength_ + 2;
    leafLines_ = LinesRead(part);
  }

  // kDamaged for a damaged tree, kOk otherwise (also when the visit stopped the walk).
  StoreStatus Node(int block, int level, const RangeInView& range) {
    if (block < 1 || block >= store_.BlockCount() || seen_[static_cast<size_t>(block)]) {
      return StoreStatus::kDamaged;
    }
    seen_[static_cast<size_t>(block)] = true;
    // Read in place where the file allows it; the visits change nothing.
    std::array<unsigned char, kBlockSize> copy;
    const unsigned char* bytes = StoreInternals::ViewBlock(store_, block);
    if (bytes == nullptr) {
      if (StoreInternals::InspectBlock(store_, block, copy) != kBlockSize)
        return StoreStatus::kDamaged;
      bytes = copy.data();
    }
    const int entrySize = level == 0 ? leafSize_ : indexSize_;
    const int capacity = (kBlockSize - kHeader) / entrySize;
    const int count = Int16(bytes);
    if (count < 0 || count > capacity) return StoreStatus::kDamaged;
    if (count == 0) return level == 0 && height_ == 0 ? StoreStatus::kOk : StoreStatus::kDamaged;
    const unsigned char* entries = bytes + kHeader;
    if (!KeysAscend(entries, count, entrySize, keyLength_)) return StoreStatus::kDamaged;
    // Where entry j starts among the node's entries.
    auto at = [&](int j) {
      return reinterpret_cast<const char*>(entries) +
             static_cast<size_t>(j) * static_cast<size_t>(entrySize);
    };
    auto key = [&](int j) { return std::string_view(at(j), static_cast<size_t>(keyLength_)); };
    if (!range.Holds(key(0), key(count - 1))) return StoreStatus::kDamaged;
    // As the descent: the parent's entry for a node is its last key exactly.
    if (range.hasHigh && key(count - 1) != range.high) return StoreStatus::kDamaged;
    if (level == 0) {
      for (int j = 0; j < count && !stopped_; ++j) {
        std::string_view record(at(j) + keyLength_, static_cast<size_t>(recordLength_));
        stopped_ = !visit_(key(j), record);
      }
      return StoreStatus::kOk;
    }
    // The children's ranges, as the descent gives them: above the key before, up to their own.
    // The node's bytes stay where they are (in the mapping, or in `copy`) while its children
    // are walked.
    for (int j = 0; j < count && !stopped_; ++j) {
      if (level == 1 && j + kLeavesAhead < count) Prefetch(ChildAt(at(j + kLeavesAhead)));
      RangeInView child;
      child.hasLow = j > 0 || range.hasLow;
      child.low = j > 0 ? key(j - 1) : range.low;
      child.hasHigh = true;
      child.high = key(j);
      if (Node(ChildAt(at(j)), level - 1, child) != StoreStatus::kOk) return StoreStatus::kDamaged;
    }
    return StoreStatus::kOk;
  }

 private:
  // A walk of a large table waits mostly for memory: the leaves a few places ahead are asked
  // for while this one is read.
  static constexpr int kLeavesAhead = 4;
  static constexpr int kCacheLine = 64;
  static constexpr int kLines = kBlockSize / kCacheLine;
  // The child block an index entry (from `entry` on) names, after its key.
  int ChildAt(const char* entry) const {
    return Int16(reinterpret_cast<const unsigned char*>(entry) + keyLength_);
  }
  void Prefetch(int block) const {
    const unsigned char* bytes = StoreInternals::ViewBlock(store_, block);
    if (bytes == nullptr) return;
    for (int line = 0; line < kLines; ++line) {
      if (leafLines_ & (uint32_t{1} << line)) {
        __builtin_prefetch(bytes + static_cast<ptrdiff_t>(line) * kCacheLine);
      }
    }
  }
  // The cache lines of a leaf that the walk and the visits read, one bit each: the header, and
  // in every entry's place the key and `part` of the record.
  uint32_t LinesRead(RecordPart part) const {
    static_assert(kLines <= 32);
    if (part.length < 0) return static_cast<uint32_t>((uint64_t{1} << kLines) - 1);
    uint32_t lines = 1;
    auto mark = [&lines](int from, int length) {
      for (int line = from / kCacheLine; line <= (from + length - 1) / kCacheLine; ++line) {
        if (line < kLines) lines |= uint32_t{1} << line;
      }
    };
    for (int at = kHeader; at + leafSize_ <= kBlockSize; at += leafSize_) {
      mark(at, keyLength_);
      if (part.length > 0) mark(at + keyLength_ + part.offset, part.length);
    }
    return lines;
  }

  const RecordStore& store_;
  int keyLength_;
  int recordLength_;
  int leafSize_ = 0;
  uint32_t leafLines_ = 0;
  int indexSize_ = 0;
  const RecordVisit& visit_;
  std::vector<bool> seen_;
  int height_;
  bool stopped_ = false;
};

}  // namespace

StoreStatus WalkRecords(const RecordStore& store, int tableNumber, const RecordVisit& visit,
                        RecordPart part) {
  if (tableNumber < 1 || tableNumber > RecordStore::kTableLimit) return StoreStatus::kNotFound;
  const TableSlot& slot = StoreInternals::Slot(store, tableNumber);
  if (slot.root == 0) return StoreStatus::kNotFound;
  if (slot.keyLength < 0 || slot.recordLength < 0 ||
      kHeader + slot.keyLength + slot.recordLength > kBlockSize ||
      kHeader + 2 * (slot.keyLength + 2) > kBlockSize) {
    return StoreStatus::kDamaged;
  }
  if (slot.keyLength == 0 && slot.recordLength == 0) return StoreStatus::kNotFound;
  if (slot.height < 0 || slot.height > DescentPath::kHighestLevel) return StoreStatus::kDamaged;
  // The mapping is made to reach the whole file before the walk holds a view of any node, so
  // that no later view moves it under the nodes above.
  if (store.BlockCount() > 0)
    (void)StoreInternals::ViewBlock(store, static_cast<int>(store.BlockCount() - 1));
  Walk walk(store, slot, visit, part);
  return walk.Node(slot.root, slot.height, RangeInView{});
}

}  // namespace phonedb
