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

// The shape of a table's nodes, from its directory slot.
struct NodeLayout {
  int root = 0;
  int height = 0;
  int keyLength = 0;
  int recordLength = 0;

  int EntrySize(int level) const { return keyLength + (level == 0 ? recordLength : 2); }
};

// A node read and checked: its entries, in place in the file's mapping or in a copy.
struct NodeView {
  const unsigned char* entries = nullptr;
  int count = 0;
  int entrySize = 0;
  int keyLength = 0;

  // Where entry j starts.
  const char* At(int j) const {
    return reinterpret_cast<const char*>(entries) +
           static_cast<size_t>(j) * static_cast<size_t>(entrySize);
  }
  std::string_view Key(int j) const { return {At(j), static_cast<size_t>(keyLength)}; }
  // The child block an index entry names, after its key.
  int ChildAt(int j) const {
    return Int16(reinterpret_cast<const unsigned char*>(At(j)) + keyLength);
  }
  // The range of child j's keys, as the descent gives it: above the key before, up to its own.
  // Views of this node's bytes, which stay in place while its children are read.
  RangeInView ChildRange(int j, const RangeInView& range) const {
    RangeInView child;
    child.hasLow = j > 0 || range.hasLow;
    child.low = j > 0 ? Key(j - 1) : range.low;
    child.hasHigh = true;
    child.high = Key(j);
    return child;
  }
};

// The table's layout, or why its nodes cannot be read: kNotFound for a table not defined,
// kDamaged for a slot no sound store holds.
StoreStatus LayoutOf(const RecordStore& store, int tableNumber, NodeLayout& layout) {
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
  layout = {slot.root, slot.height, slot.keyLength, slot.recordLength};
  // The mapping is made to reach the whole file before any view of a node is held, so that
  // no later view moves it under the nodes above.
  if (store.BlockCount() > 0)
    (void)StoreInternals::ViewBlock(store, static_cast<int>(store.BlockCount() - 1));
  return StoreStatus::kOk;
}

// Reads `block` as a node at `level` whose parent gives it `range`, with the checks of the
// descent: a block inside the file and held whole, a count within the node's capacity, no
// empty node but the root leaf, keys that ascend and lie in the range, a last key that is the
// parent's entry. In place where the file allows it, otherwise into `copy`. kDamaged when a
// check fails.
StoreStatus ReadNode(const RecordStore& store, const NodeLayout& layout, int block, int level,
                     const RangeInView& range, std::array<unsigned char, kBlockSize>& copy,
                     NodeView& node) {
  if (block < 1 || block >= store.BlockCount()) return StoreStatus::kDamaged;
  const unsigned char* bytes = StoreInternals::ViewBlock(store, block);
  if (bytes == nullptr) {
    if (StoreInternals::InspectBlock(store, block, copy) != kBlockSize) {
      return StoreStatus::kDamaged;
    }
    bytes = copy.data();
  }
  node.entrySize = layout.EntrySize(level);
  node.keyLength = layout.keyLength;
  node.count = Int16(bytes);
  node.entries = bytes + kHeader;
  if (node.count < 0 || node.count > (kBlockSize - kHeader) / node.entrySize) {
    return StoreStatus::kDamaged;
  }
  if (node.count == 0) {
    return level == 0 && layout.height == 0 ? StoreStatus::kOk : StoreStatus::kDamaged;
  }
  if (!KeysAscend(node.entries, node.count, node.entrySize, node.keyLength)) {
    return StoreStatus::kDamaged;
  }
  if (!range.Holds(node.Key(0), node.Key(node.count - 1))) return StoreStatus::kDamaged;
  if (range.hasHigh && node.Key(node.count - 1) != range.high) return StoreStatus::kDamaged;
  return StoreStatus::kOk;
}

class Walk {
 public:
  Walk(const RecordStore& store, const NodeLayout& layout, const RecordVisit& visit,
       RecordPart part)
      : store_(store),
        layout_(layout),
        visit_(visit),
        seen_(static_cast<size_t>(std::min<int64_t>(store.BlockCount(), 32768))) {
    leafLines_ = LinesRead(part);
  }

  // kDamaged for a damaged tree, kOk otherwise (also when the visit stopped the walk).
  StoreStatus Node(int block, int level, const RangeInView& range) {
    if (block >= 1 && block < store_.BlockCount()) {
      if (seen_[static_cast<size_t>(block)]) return StoreStatus::kDamaged;
      seen_[static_cast<size_t>(block)] = true;
    }
    // Read in place where the file allows it; the visits change nothing. The node's bytes stay
    // where they are (in the mapping, or in `copy`) while its children are walked.
    std::array<unsigned char, kBlockSize> copy;
    NodeView node;
    if (ReadNode(store_, layout_, block, level, range, copy, node) != StoreStatus::kOk) {
      return StoreStatus::kDamaged;
    }
    if (level == 0) {
      for (int j = 0; j < node.count && !stopped_; ++j) {
        std::string_view record(node.At(j) + layout_.keyLength,
                                static_cast<size_t>(layout_.recordLength));
        stopped_ = !visit_(node.Key(j), record);
      }
      return StoreStatus::kOk;
    }
    for (int j = 0; j < node.count && !stopped_; ++j) {
      if (level == 1 && j + kLeavesAhead < node.count) Prefetch(node.ChildAt(j + kLeavesAhead));
      if (Node(node.ChildAt(j), level - 1, node.ChildRange(j, range)) != StoreStatus::kOk) {
        return StoreStatus::kDamaged;
      }
    }
    return StoreStatus::kOk;
  }

 private:
  // A walk of a large table waits mostly for memory: the leaves a few places ahead are asked
  // for while this one is read.
  static constexpr int kLeavesAhead = 4;
  static constexpr int kCacheLine = 64;
  static constexpr int kLines = kBlockSize / kCacheLine;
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
    const int leafSize = layout_.EntrySize(0);
    for (int at = kHeader; at + leafSize <= kBlockSize; at += leafSize) {
      mark(at, layout_.keyLength);
      if (part.length > 0) mark(at + layout_.keyLength + part.offset, part.length);
    }
    return lines;
  }

  const RecordStore& store_;
  NodeLayout layout_;
  uint32_t leafLines_ = 0;
  const RecordVisit& visit_;
  std::vector<bool> seen_;
  bool stopped_ = false;
};

}  // namespace

StoreStatus WalkRecords(const RecordStore& store, int tableNumber, const RecordVisit& visit,
                        RecordPart part) {
  NodeLayout layout;
  if (StoreStatus status = LayoutOf(store, tableNumber, layout); status != StoreStatus::kOk) {
    return status;
  }
  Walk walk(store, layout, visit, part);
  return walk.Node(layout.root, layout.height, RangeInView{});
}

StoreStatus FindStoredKey(const RecordStore& store, int tableNumber, std::string_view key,
                          std::string* record) {
  NodeLayout layout;
  if (StoreStatus status = LayoutOf(store, tableNumber, layout); status != StoreStatus::kOk) {
    return status;
  }
  // A copy for each level, where a node the mapping cannot show is read: the ranges below it
  // are views of its bytes.
  std::array<std::array<unsigned char, kBlockSize>, DescentPath::kLevelCount> copies;
  NodeView node;
  RangeInView range;
  int block = layout.root;
  for (int level = layout.height;; --level) {
    if (ReadNode(store, layout, block, level, range, copies[static_cast<size_t>(level)], node) !=
        StoreStatus::kOk) {
      return StoreStatus::kDamaged;
    }
    // The first entry whose key is not below `key`.
    int low = 0;
    int high = node.count;
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (CompareKeys(node.Key(middle), key) < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == node.count) return StoreStatus::kNotFound;  // above every key below here
    if (level == 0) {
      if (node.Key(low) != key) return StoreStatus::kNotFound;
      if (record != nullptr) {
        record->assign(node.At(low) + layout.keyLength, static_cast<size_t>(layout.recordLength));
      }
      return StoreStatus::kOk;
    }
    range = node.ChildRange(low, range);
    block = node.ChildAt(low);
  }
}

}  // namespace phonedb
