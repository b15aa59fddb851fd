// The descent from a table's root to a leaf, and the two reads built on it.
//
// A table is a B+-tree: leaves at level 0, the root at the table's height. An index entry's
// key is the last key of its child, so child i holds the keys above entry i - 1's key and up
// to entry i's. Keys are compared byte by byte as unsigned values; a key that is a prefix of
// another is the smaller. A descent reads one block per level and writes none.
//
// A file is input like any other: a node whose count is negative or above its capacity, a
// node without entries that is not the root leaf, keys that do not ascend inside a node, a
// child whose keys fall outside the range its parent's entries give it or whose last key is
// not its parent's entry key, a root or child
// outside the file or already on the path, a block the file holds only in part, or a height
// above the path's highest level all make the descent answer -1 before anything outside the
// node's 1024 bytes is touched, and before anything is written.
#include <string>
#include <string_view>

#include "platform/fatal.h"
#include "store/key_order.h"
#include "store/record_store.h"

namespace phonedb {

int RecordStore::Capacity(int level) const {
  return level == 0 ? context_.leafCapacity : context_.indexCapacity;
}

int RecordStore::EntrySize(int level) const {
  return level == 0 ? context_.leafEntrySize : context_.indexEntrySize;
}

bool RecordStore::OnPath(int block, int fromLevel) const {
  for (int level = fromLevel; level <= context_.height; ++level) {
    if (path_.block[2 * static_cast<size_t>(level)] == block) return true;
  }
  return false;
}

bool RecordStore::NodeSound(const unsigned char* node, int level, const KeyRange* range) const {
  int count = DecodeInt16(node);
  if (count < 0 || count > Capacity(level)) return false;
  if (count == 0) return level == 0 && context_.height == 0;
  int entrySize = EntrySize(level);
  int keyLength = context_.keyLength;
  const unsigned char* entries = node + kNodeHeaderSize;
  if (!KeysAscend(entries, count, entrySize, keyLength)) return false;
  if (range == nullptr) return true;
  auto key = [&](int j) {
    return std::string_view(
        reinterpret_cast<const char*>(entries) + static_cast<std::ptrdiff_t>(j) * entrySize,
        static_cast<size_t>(keyLength));
  };
  if (!range->Holds(key(0), key(count - 1))) return false;
  // The parent's entry for a node is its last key exactly: a key above it that still lies
  // below the next entry's would send a search for the keys between them to this node, find
  // none there and end the walk of the table early.
  return !range->hasHigh || key(count - 1) == range->high;
}

bool RecordStore::ReadPathNode(int pathIndex, int level, const KeyRange* range) {
  size_t i = static_cast<size_t>(pathIndex);
  int block = path_.block[i];
  if (block < 1 || block >= blockCount_) return false;
  int count = ReadBlock(block, BufferAddress(pathIndex));
  if (!BlockHeldWhole()) return false;
  if (!NodeSound(memory_.Data() + BufferAddress(pathIndex), level, range)) return false;
  path_.count[i] = count;
  return true;
}

void RecordStore::RecordChildRanges(int level, int p) {
  size_t below = static_cast<size_t>(level - 1);
  const KeyRange& parent = ranges_[static_cast<size_t>(level)];
  int count = path_.count[2 * static_cast<size_t>(level)];
  int entrySize = context_.indexEntrySize;
  std::string_view entries =
      memory_.View(StoreMemory::kNodeArea + kNodeHeaderSize, count * entrySize);
  auto key = [&](int j) {
    return entries.substr(static_cast<size_t>(j) * static_cast<size_t>(entrySize),
                          static_cast<size_t>(context_.keyLength));
  };
  // The child of entry j holds the keys above entry j - 1's key and up to entry j's.
  auto rangeOf = [&](int j, KeyRange& range) {
    range.hasLow = j > 0 || parent.hasLow;
    if (j > 0) {
      range.low.assign(key(j - 1));
    } else if (parent.hasLow) {
      range.low.assign(parent.low);
    }
    range.hasHigh = true;
    range.high.assign(key(j));
  };
  rangeOf(p, ranges_[below]);
  if (!rangeNeighbours_) return;
  if (p > 0) rangeOf(p - 1, leftRanges_[below]);
  if (p < count - 1) rangeOf(p + 1, rightRanges_[below]);
}

void RecordStore::ReloadPathNode(int pathIndex, int level) {
  int expected = path_.count[static_cast<size_t>(pathIndex)];
  if (!ReadPathNode(pathIndex, level, nullptr) ||
      path_.count[static_cast<size_t>(pathIndex)] != expected) {
    FatalError("store: block " + std::to_string(path_.block[static_cast<size_t>(pathIndex)]) +
               " of \"database\" was changed by another program");
  }
  HoldPathNode(pathIndex);
}

// The keys of a node ascend, so the entry a scan from the first entry would stop at (the first
// key equal or greater in mode 0, the first key greater in mode 1) is found by halving.
int RecordStore::ScanNode(const std::string& key, int searchMode, int pathIndex, int entrySize) {
  size_t i = static_cast<size_t>(pathIndex);
  int count = path_.count[i];
  size_t keyLength = static_cast<size_t>(context_.keyLength);
  std::string_view entries =
      memory_.View(BufferAddress(pathIndex) + kNodeHeaderSize, count * entrySize);
  auto storedKey = [&](int j) {
    return entries.substr(static_cast<size_t>(j) * static_cast<size_t>(entrySize), keyLength);
  };
  int low = 0;
  int high = count;
  while (low < high) {
    int middle = low + (high - low) / 2;
    int compared = CompareKeys(storedKey(middle), key);
    bool stops = compared > 0 || (searchMode == 0 && compared == 0);
    if (stops) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  int looked = low < count ? low : count - 1;
  if (looked >= 0) path_.key[i].assign(storedKey(looked));
  return low;
}

std::string RecordStore::LastKey(int pathIndex, int entrySize) const {
  int count = path_.count[static_cast<size_t>(pathIndex)];
  int at = BufferAddress(pathIndex) + kNodeHeaderSize + (count - 1) * entrySize;
  return memory_.ExtractString(at, context_.keyLength);
}

StoreStatus RecordStore::SearchKey(const std::string& key, int searchMode) {
  int height = context_.height;
  if (height < 0 || height > DescentPath::kHighestLevel) return StoreStatus::kDamaged;
  int block = context_.root;
  ranges_[static_cast<size_t>(height)] = KeyRange{};
  path_.block[2 * static_cast<size_t>(height)] = block;
  path_.left[static_cast<size_t>(height)] = 0;
  path_.right[static_cast<size_t>(height)] = 0;
  for (int level = height; level >= 0; --level) {
    size_t k = 2 * static_cast<size_t>(level);
    if (block == 0 || OnPath(block, level + 1)) return StoreStatus::kDamaged;
    path_.block[k] = block;
    if (!ReadPathNode(static_cast<int>(k), level, &ranges_[static_cast<size_t>(level)])) {
      return StoreStatus::kDamaged;
    }
    // Most changes rewrite the leaf and its parent only; a node higher up is held for the
    // journal when it is read again to be changed.
    if (level <= 1) HoldPathNode(static_cast<int>(k));
    int entrySize = EntrySize(level);
    path_.position[k] = ScanNode(key, searchMode, static_cast<int>(k), entrySize);
    if (level == 0) break;
    int count = path_.count[k];
    int p = path_.position[k] < count ? path_.position[k] : count - 1;
    RecordChildRanges(level, p);
    int child = StoreMemory::kNodeArea + kNodeHeaderSize + context_.keyLength;
    block = memory_.Int16At(child + p * entrySize);
    size_t below = static_cast<size_t>(level - 1);
    path_.block[k - 2] = block;
    path_.left[below] = p > 0 ? memory_.Int16At(child + (p - 1) * entrySize) : 0;
    path_.right[below] = p < count - 1 ? memory_.Int16At(child + (p + 1) * entrySize) : 0;
  }
  if (path_.position[0] >= path_.count[0]) {
    // Every key past a leaf's last one lies in a leaf to its right, so only the table's last
    // leaf can end a search there.
    for (int level = 0; level < height; ++level) {
      if (path_.right[static_cast<size_t>(level)] != 0) return StoreStatus::kDamaged;
    }
    return StoreStatus::kNotFound;
  }
  int compared = CompareKeys(path_.key[0], key);
  bool found = searchMode == 0 ? compared == 0 : compared > 0;
  return found ? StoreStatus::kOk : StoreStatus::kNotFound;
}

std::string RecordStore::CopyRecordOut() {
  int entry = StoreMemory::kNodeArea + kNodeHeaderSize + path_.position[0] * context_.leafEntrySize;
  memory_.Blt(entry + context_.keyLength, StoreMemory::kRecordArea, context_.recordLength);
  return path_.key[0];
}

void RecordStore::WriteNode(int pathIndex) {
  size_t i = static_cast<size_t>(pathIndex);
  memory_.PutInt16(path_.count[i], BufferAddress(pathIndex));
  WriteBlock(path_.block[i], BufferAddress(pathIndex));
  if (pathIndex < 2 && leafGains_[i]) {
    leafGains_[i] = false;
    gainedLeaves_.push_back(path_.block[i]);
  }
}

StoreStatus RecordStore::ReadRecord(int tableNumber, const std::string& key) {
  if (SelectTable(tableNumber) != StoreStatus::kOk) return StoreStatus::kDamaged;
  StoreStatus status = SearchKey(key, 0);
  if (IsSoftwareError(status)) return status;
  if (path_.position[0] == path_.count[0]) return StoreStatus::kNotFound;
  if (path_.key[0] != key) return StoreStatus::kNotFound;
  CopyRecordOut();
  return StoreStatus::kOk;
}

StoreStatus RecordStore::ReadNextRecord(int tableNumber, std::string& key) {
  if (SelectTable(tableNumber) != StoreStatus::kOk) return StoreStatus::kDamaged;
  StoreStatus status = SearchKey(key, 1);
  if (IsSoftwareError(status)) return status;
  if (path_.position[0] == path_.count[0]) return StoreStatus::kNotFound;
  key = CopyRecordOut();
  return StoreStatus::kOk;
}

StoreStatus RecordStore::ReadRecordInto(int tableNumber, const std::string& key,
                                        std::string& record) {
  StoreStatus status = ReadRecord(tableNumber, key);
  if (status == StoreStatus::kOk) {
    record = memory_.ExtractString(StoreMemory::kRecordArea, context_.recordLength);
  }
  return status;
}

StoreStatus RecordStore::ReadNextRecordInto(int tableNumber, std::string& key,
                                            std::string& record) {
  StoreStatus status = ReadNextRecord(tableNumber, key);
  if (status == StoreStatus::kOk) {
    record = memory_.ExtractString(StoreMemory::kRecordArea, context_.recordLength);
  }
  return status;
}

}  // namespace phonedb
