// Deletion: PurgeRecord removes an entry in three passes over the nodes of the descent.
// First it frees every node the removal leaves empty and takes its entry out of the parent;
// then, from the lowest level that still has entries, it rebalances a node that has fallen
// below half full with one neighbour, merging the two when they fit in one node and sharing
// their entries evenly otherwise; last it writes the node it stopped at and carries a changed
// last key up as the high key of the entries above. The tree loses height only when it
// becomes empty: the root then counts as an empty leaf.
//
// The neighbour is the left one whenever the node has one in its parent, the right one only
// for a parent's first child. A merge keeps the left node's block and frees the right one's;
// a share leaves the left node (cL + cR) / 2 entries and the right node the rest. A node under
// half full without a neighbour is left as it is.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/fatal.h"
#include "store/record_store.h"

namespace phonedb {

namespace {

constexpr int kNodeArea = StoreMemory::kNodeArea;

size_t At(int pathIndex) {
  return static_cast<size_t>(pathIndex);
}

}  // namespace

StoreStatus RecordStore::PurgeRecord(int tableNumber, const std::string& key) {
  bool own = BeginOwnChange();
  StoreStatus status = PurgeRecordInChange(tableNumber, key);
  EndOperation(own);
  return status;
}

StoreStatus RecordStore::PurgeRecordInChange(int tableNumber, const std::string& key) {
  StoreStatus status = SelectTable(tableNumber);
  if (status != StoreStatus::kOk) return status;
  rangeNeighbours_ = true;
  status = SearchKey(key, 0);
  rangeNeighbours_ = false;
  if (status != StoreStatus::kOk) return status;
  status = CheckPurgePath();
  if (status != StoreStatus::kOk) return status;
  status = CheckPurgeNeighbours();
  if (status != StoreStatus::kOk) return status;
  // A leaf left empty or under half full frees a block (or makes the root an empty leaf),
  // which rewrites the directory.
  if (context_.height > 0 && (path_.count[0] - 1) * 2 < context_.leafCapacity) {
    HoldDirectoryForJournal();
  }
  leafGains_ = {false, false};
  RemoveEntry(0, path_.position[0], context_.leafEntrySize);
  int level = 0;
  FreeEmptiedNodes(level);
  Rebalance(level);
  CarryHighKeysUp(level);
  return StoreStatus::kOk;
}

// What the passes will rely on, checked before anything changes: in a sound tree the key
// found lies within every index node's entries, and the neighbours are blocks of the file
// that are not on the path.
StoreStatus RecordStore::CheckPurgePath() const {
  for (int level = 0; level <= context_.height; ++level) {
    if (level > 0 && path_.position[At(2 * level)] >= path_.count[At(2 * level)])
      return StoreStatus::kDamaged;
    if (level == context_.height) break;
    for (int neighbour : {path_.left[At(level)], path_.right[At(level)]}) {
      if (neighbour == 0) continue;
      if (neighbour < 0 || neighbour >= blockCount_ || OnPath(neighbour, 0))
        return StoreStatus::kDamaged;
    }
  }
  return StoreStatus::kOk;
}

// The neighbours the rebalancing will read, checked before anything changes: each must be a
// node a sound tree holds (held whole by the file, with 1 to capacity entries, since only a
// root is ever empty, whose keys ascend inside the range the parent gives them), and no block may
// serve as the neighbour of two levels. The passes are followed on the counts alone: an emptied
// node below the root is freed and its parent loses an entry; a node left under half full is paired
// with its neighbour, and only a merge takes an entry from the parent, so the first level that is
// not under half full, has no neighbour, shares, or is the root ends the walk. The blocks are read
// past the working memory, which must hold exactly what the passes leave in it.
StoreStatus RecordStore::CheckPurgeNeighbours() {
  int height = context_.height;
  int level = 0;
  int count = path_.count[0] - 1;
  while (level < height && count == 0) {
    ++level;
    count = path_.count[At(2 * level)] - 1;
  }
  std::array<int, DescentPath::kLevelCount> checked{};
  size_t checkedCount = 0;
  std::array<unsigned char, kBlockSize> bytes;
  for (; level < height; ++level) {
    int capacity = Capacity(level);
    if (count * 2 >= capacity) return StoreStatus::kOk;
    int left = path_.left[At(level)];
    int neighbour = left > 0 ? left : path_.right[At(level)];
    if (neighbour <= 0) return StoreStatus::kOk;
    auto end = checked.begin() + static_cast<std::ptrdiff_t>(checkedCount);
    if (std::find(checked.begin(), end, neighbour) != end) return StoreStatus::kDamaged;
    checked[checkedCount++] = neighbour;
    if (InspectBlock(neighbour, bytes) != kBlockSize) return StoreStatus::kDamaged;
    const KeyRange& range = left > 0 ? leftRanges_[At(level)] : rightRanges_[At(level)];
    if (!NodeSound(bytes.data(), level, &range)) return StoreStatus::kDamaged;
    HoldForJournal(neighbour, bytes.data());
    int neighbourCount = DecodeInt16(bytes.data());
    if (neighbourCount < 1 || neighbourCount > capacity) return StoreStatus::kDamaged;
    if (count + neighbourCount > capacity) return StoreStatus::kOk;
    count = path_.count[At(2 * level + 2)] - 1;
  }
  return StoreStatus::kOk;
}

void RecordStore::RemoveEntry(int pathIndex, int entry, int entrySize) {
  int first = BufferAddress(pathIndex) + kNodeHeaderSize;
  int after = path_.count[At(pathIndex)] - entry - 1;
  memory_.Blt(first + (entry + 1) * entrySize, first + entry * entrySize, after * entrySize);
  --path_.count[At(pathIndex)];
}

// The descent read the block as a node of the tree, so it lies inside the file.
void RecordStore::FreeTreeBlock(int block) {
  if (FreeBlock(block) != StoreStatus::kOk) FatalError("store: a tree block is outside the file");
}

void RecordStore::FreeEmptiedNodes(int& level) {
  while (level < context_.height && path_.count[At(2 * level)] == 0) {
    FreeTreeBlock(path_.block[At(2 * level)]);
    ++level;
    ReloadPathNode(2 * level, level);
    RemoveEntry(2 * level, path_.position[At(2 * level)], context_.indexEntrySize);
  }
}

// Reads the neighbour of the path node at `level` into the partner area; false when there is
// none. CheckPurgeNeighbours has found it sound, so a block that reads otherwise now was
// changed by another program, and the program ends.
bool RecordStore::ReadNeighbour(int level) {
  int partner = 2 * level + 1;
  int left = path_.left[At(level)];
  int right = path_.right[At(level)];
  int neighbour = left > 0 ? left : right;
  if (neighbour <= 0) return false;
  path_.block[At(partner)] = neighbour;
  if (!ReadPathNode(partner, level, nullptr)) {
    FatalError("store: block " + std::to_string(neighbour) +
               " of \"database\" was changed by another program");
  }
  HoldPathNode(partner);
  if (left <= 0) ++path_.position[At(2 * level + 2)];
  return true;
}

void RecordStore::Rebalance(int& level) {
  for (;;) {
    int k = 2 * level;
    int capacity = Capacity(level);
    if (path_.count[At(k)] * 2 >= capacity || level >= context_.height) return;
    if (!ReadNeighbour(level)) return;
    bool leftNeighbour = path_.left[At(level)] > 0;
    int left = leftNeighbour ? k + 1 : k;
    int right = leftNeighbour ? k : k + 1;
    if (path_.count[At(left)] + path_.count[At(right)] <= capacity) {
      MergeNodes(level, left, right);
    } else {
      ShareEntries(level, left, right);
      return;
    }
  }
}

void RecordStore::MergeNodes(int& level, int left, int right) {
  int entrySize = EntrySize(level);
  int countLeft = path_.count[At(left)];
  int countRight = path_.count[At(right)];
  memory_.Blt(BufferAddress(right) + kNodeHeaderSize,
              BufferAddress(left) + kNodeHeaderSize + countLeft * entrySize,
              countRight * entrySize);
  path_.count[At(left)] = countLeft + countRight;
  if (level == 0) leafGains_[At(left)] = true;
  FreeTreeBlock(path_.block[At(right)]);
  std::string highKey = LastKey(left, entrySize);
  WriteNode(left);
  ++level;
  int k = 2 * level;
  ReloadPathNode(k, level);
  RemoveEntry(k, path_.position[At(k)], context_.indexEntrySize);
  int entry = kNodeArea + kNodeHeaderSize + (path_.position[At(k)] - 1) * context_.indexEntrySize;
  memory_.InsertString(highKey, entry);
  memory_.PutInt16(path_.block[At(left)], entry + context_.keyLength);
}

void RecordStore::ShareEntries(int& level, int left, int right) {
  int entrySize = EntrySize(level);
  int countLeft = path_.count[At(left)];
  int countRight = path_.count[At(right)];
  int newLeft = (countLeft + countRight) / 2;
  int leftFirst = BufferAddress(left) + kNodeHeaderSize;
  int rightFirst = BufferAddress(right) + kNodeHeaderSize;
  if (countLeft < newLeft) {
    int moved = newLeft - countLeft;
    memory_.Blt(rightFirst, leftFirst + countLeft * entrySize, moved * entrySize);
    memory_.Blt(rightFirst + moved * entrySize, rightFirst, (countRight - moved) * entrySize);
  } else {
    int moved = countLeft - newLeft;
    memory_.Blt(rightFirst, StoreMemory::kScratchArea, countRight * entrySize);
    memory_.Blt(StoreMemory::kScratchArea, rightFirst + moved * entrySize, countRight * entrySize);
    memory_.Blt(leftFirst + newLeft * entrySize, rightFirst, moved * entrySize);
  }
  path_.count[At(right)] = countRight - newLeft + countLeft;
  path_.count[At(left)] = newLeft;
  if (level == 0) leafGains_[At(countLeft < newLeft ? left : right)] = true;
  std::string leftHighKey = LastKey(left, entrySize);
  WriteNode(left);
  std::string rightHighKey = LastKey(right, entrySize);
  WriteNode(right);
  ++level;
  int k = 2 * level;
  ReloadPathNode(k, level);
  int entry = kNodeArea + kNodeHeaderSize + (path_.position[At(k)] - 1) * context_.indexEntrySize;
  int keyLength = context_.keyLength;
  memory_.InsertString(leftHighKey, entry);
  memory_.PutInt16(path_.block[At(left)], entry + keyLength);
  memory_.InsertString(rightHighKey, entry + context_.indexEntrySize);
  memory_.PutInt16(path_.block[At(right)], entry + context_.indexEntrySize + keyLength);
}

void RecordStore::CarryHighKeysUp(int level) {
  int k = 2 * level;
  WriteNode(k);
  while (level < context_.height && path_.position[At(k)] >= path_.count[At(k)] - 1) {
    std::string highKey = LastKey(k, EntrySize(level));
    ++level;
    k = 2 * level;
    ReloadPathNode(k, level);
    int entry = kNodeArea + kNodeHeaderSize + path_.position[At(k)] * context_.indexEntrySize;
    if (memory_.View(entry, context_.keyLength) == highKey) break;
    memory_.InsertString(highKey, entry);
    WriteNode(k);
  }
  if (path_.count[At(k)] == 0 && level >= context_.height) SetHeight(0);
}

}  // namespace phonedb
