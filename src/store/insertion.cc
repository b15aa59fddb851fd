// Insertion: WriteRecord replaces an entry's record or inserts a new entry in key order,
// splits a full leaf, and carries the change upward (PropagateUp): high keys are kept exact,
// full index nodes split, and a split of the root grows the tree by a new root.
//
// A node that splits keeps its block and the lower half of its entries; the new node gets a
// newly allocated block and the upper half. A leaf of capacity c keeps c / 2 entries, one
// more when c is odd and the new entry goes above the middle; the new entry joins the new
// node when its index is above the kept half's count, or equal to it while the kept half is
// the larger. An index node keeps (c + 1) / 2 entries, and the parent entry goes to the new
// node when its index is not below that.
//
// Blocks are written level by level from the leaf up: the one or two changed nodes of each
// level, then, when the root split, the new root and the directory. Allocation writes free
// blocks and the directory as it goes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/fatal.h"
#include "store/record_store.h"

namespace phonedb {

namespace {

constexpr int kScratch = StoreMemory::kScratchArea;
constexpr int kNodeArea = StoreMemory::kNodeArea;

size_t At(int pathIndex) {
  return static_cast<size_t>(pathIndex);
}

}  // namespace

// Works out before anything is written what the insertion of a new entry will need: how
// many nodes split (the leaf when full, then each full parent of a split node), whether the
// root splits, and so how many blocks will be allocated.
StoreStatus RecordStore::CheckRoomForWrite(int64_t& growth) {
  growth = 0;
  int height = context_.height;
  int splits = 0;
  if (path_.count[0] >= context_.leafCapacity) {
    splits = 1;
    for (int level = 1; level <= height; ++level) {
      if (path_.count[At(2 * level)] < context_.indexCapacity) break;
      ++splits;
    }
  }
  bool newRoot = splits == height + 1;
  if (newRoot && (height + 1 > DescentPath::kHighestLevel || context_.indexCapacity < 2)) {
    return StoreStatus::kTooDeep;
  }
  int64_t needed = splits + (newRoot ? 1 : 0);
  if (needed == 0) return StoreStatus::kOk;
  if (FreeListHead() != 0 && !freeListSound_) return StoreStatus::kDamaged;
  int64_t fromFreeList = UsableFreeBlocks(needed);
  if (fromFreeList < 0) return StoreStatus::kDamaged;
  int64_t fromGrowth = std::max<int64_t>(0, kHighestBlock + 1 - blockCount_);
  if (needed > fromFreeList + fromGrowth) return StoreStatus::kStoreFull;
  growth = needed - fromFreeList;
  return StoreStatus::kOk;
}

// The list was found sound at opening, but in a damaged file it can share blocks with a tree,
// whose writes then change it: it may name a node on the path (which the write would
// overwrite while it still needs it) or lead out of the file. So the blocks this write will
// take are checked first. The head needs no read: a write that takes one block takes it
// before it writes anything, and AllocateBlock checks the link it reads. A write that takes
// more (a rare one) reads them all.
int64_t RecordStore::UsableFreeBlocks(int64_t needed) const {
  int block = FreeListHead();
  if (block == 0) return 0;
  if (OnPath(block, 0)) return -1;
  if (needed == 1) return 1;
  std::vector<int> taken;
  std::array<unsigned char, kBlockSize> bytes;
  while (static_cast<int64_t>(taken.size()) < needed && block != 0) {
    if (block < 1 || block >= blockCount_ || OnPath(block, 0)) return -1;
    if (std::find(taken.begin(), taken.end(), block) != taken.end()) return -1;
    if (InspectBlock(block, bytes) != kBlockSize) return -1;
    taken.push_back(block);
    block = DecodeInt16(bytes.data());
    if (block < 0 || block >= blockCount_) return -1;
  }
  return static_cast<int64_t>(taken.size());
}

StoreStatus RecordStore::WriteRecord(int tableNumber, const std::string& key) {
  bool own = BeginOwnChange();
  StoreStatus status = WriteRecordInChange(tableNumber, key);
  EndOperation(own);
  return status;
}

StoreStatus RecordStore::WriteRecordFrom(int tableNumber, const std::string& key,
                                         const std::string& record) {
  if (static_cast<int>(record.size()) != DescribeTable(tableNumber).recordLength) {
    return StoreStatus::kDamaged;
  }
  memory_.InsertString(record, StoreMemory::kRecordArea);
  return WriteRecord(tableNumber, key);
}

StoreStatus RecordStore::WriteRecordInChange(int tableNumber, const std::string& key) {
  if (SelectTable(tableNumber) != StoreStatus::kOk) return StoreStatus::kDamaged;
  if (static_cast<int>(key.size()) != context_.keyLength) return StoreStatus::kDamaged;
  StoreStatus status = SearchKey(key, 0);
  if (IsSoftwareError(status)) return status;
  if (status != StoreStatus::kOk) {
    int64_t growth = 0;
    StoreStatus room = CheckRoomForWrite(growth);
    if (room != StoreStatus::kOk) return room;
    ReserveGrowth(growth);
  }
  int nodes = PlaceEntry(key, status == StoreStatus::kOk);
  if (nodes == 0) return StoreStatus::kDamaged;
  PropagateUp(0, nodes);
  return StoreStatus::kOk;
}

// CheckRoomForWrite has made sure there is a block.
int RecordStore::TakeBlock() {
  int block = 0;
  if (AllocateBlock(block) != StoreStatus::kOk) FatalError("store: a block counted as free is not");
  return block;
}

// Puts the entry into the leaf in the node area: over the existing entry when `found`,
// otherwise at its place, splitting the leaf into the partner area when it is full. Answers
// the number of leaves changed: 1, or 2 after a split; 0, with nothing written, when the
// free-block list does not give the block for the split.
int RecordStore::PlaceEntry(const std::string& key, bool found) {
  int entrySize = context_.leafEntrySize;
  int entry = kNodeArea + kNodeHeaderSize + path_.position[0] * entrySize;
  int nodes = 1;
  leafGains_ = {false, false};
  if (!found) {
    int index = path_.position[0];
    int side = 0;
    if (path_.count[0] >= context_.leafCapacity) {
      nodes = 2;
      if (AllocateBlock(path_.block[1]) != StoreStatus::kOk) return 0;
      int capacity = context_.leafCapacity;
      int half = capacity / 2;
      if (half * 2 < capacity && index > half) ++half;
      memory_.Blt(kNodeArea + kNodeHeaderSize + half * entrySize,
                  StoreMemory::kPartnerArea + kNodeHeaderSize, (path_.count[0] - half) * entrySize);
      path_.count[1] = path_.count[0] - half;
      path_.count[0] = half;
      leafGains_[1] = true;
      if (index > path_.count[0] || (index == path_.count[0] && path_.count[0] > path_.count[1])) {
        index -= half;
        side = 1;
      }
    }
    entry = BufferAddress(side) + kNodeHeaderSize + index * entrySize;
    int moved = (path_.count[At(side)] - index) * entrySize;
    memory_.Blt(entry, kScratch, moved);
    memory_.Blt(kScratch, entry + entrySize, moved);
    ++path_.count[At(side)];
    leafGains_[At(side)] = true;
  }
  memory_.InsertString(key, entry);
  memory_.Blt(StoreMemory::kRecordArea, entry + context_.keyLength, context_.recordLength);
  return nodes;
}

void RecordStore::PropagateUp(int level, int nodes) {
  int keyLength = context_.keyLength;
  int indexEntrySize = context_.indexEntrySize;
  for (;;) {
    int entrySize = level > 0 ? indexEntrySize : context_.leafEntrySize;
    std::string highKeys[2];
    for (int j = 0; j < nodes; ++j) {
      WriteNode(2 * level + j);
      highKeys[j] = LastKey(2 * level + j, entrySize);
    }
    ++level;
    int changed = nodes;
    nodes = 1;
    if (level > context_.height) {
      if (changed == 2) MakeNewRoot(level);
      return;
    }
    int k = 2 * level;
    int p = path_.position[At(k)];
    if (path_.count[At(k)] <= p) --p;
    int x = k;
    int entry = kNodeArea + kNodeHeaderSize + p * indexEntrySize;
    ReloadPathNode(k, level);
    if (changed == 1 && memory_.View(entry, keyLength) == highKeys[0] &&
        memory_.Int16At(entry + keyLength) == path_.block[At(k - 2)]) {
      return;
    }
    if (changed == 2 && path_.count[At(k)] >= context_.indexCapacity) {
      path_.block[At(k + 1)] = TakeBlock();
      int half = (context_.indexCapacity + 1) / 2;
      memory_.Blt(kNodeArea + kNodeHeaderSize + half * indexEntrySize,
                  StoreMemory::kPartnerArea + kNodeHeaderSize,
                  (path_.count[At(k)] - half) * indexEntrySize);
      path_.count[At(k + 1)] = path_.count[At(k)] - half;
      path_.count[At(k)] = half;
      if (p >= path_.count[At(k)]) {
        p -= half;
        x = k + 1;
      }
      nodes = 2;
      entry = BufferAddress(x) + kNodeHeaderSize + p * indexEntrySize;
    }
    if (changed == 2) {
      int moved = (path_.count[At(x)] - p) * indexEntrySize;
      memory_.Blt(entry, kScratch, moved);
      memory_.Blt(kScratch, entry + indexEntrySize, moved);
      ++path_.count[At(x)];
    }
    memory_.InsertString(highKeys[0], entry);
    memory_.PutInt16(path_.block[At(k - 2)], entry + keyLength);
    if (changed == 2) {
      memory_.InsertString(highKeys[1], entry + indexEntrySize);
      memory_.PutInt16(path_.block[At(k - 1)], entry + indexEntrySize + keyLength);
    }
  }
}

// The root at level - 1 has split into path indices 2 level - 2 and 2 level - 1: builds a
// root of two entries above them in the scratch area and makes it the table's root.
void RecordStore::MakeNewRoot(int level) {
  int keyLength = context_.keyLength;
  int childEntrySize = level > 1 ? context_.indexEntrySize : context_.leafEntrySize;
  memory_.PutInt16(2, kScratch);
  int at = kScratch + kNodeHeaderSize;
  for (int child = 2 * level - 2; child <= 2 * level - 1; ++child) {
    int last =
        BufferAddress(child) + kNodeHeaderSize + (path_.count[At(child)] - 1) * childEntrySize;
    memory_.Blt(last, at, keyLength);
    memory_.PutInt16(path_.block[At(child)], at + keyLength);
    at += context_.indexEntrySize;
  }
  int root = TakeBlock();
  WriteBlock(root, kScratch);
  TableSlot& slot = slots_[At(tableNumber_)];
  slot.root = root;
  slot.height = level;
  context_.root = root;
  context_.height = level;
  SaveDirectory();
}

}  // namespace phonedb
