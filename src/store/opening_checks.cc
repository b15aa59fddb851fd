// What OpenStore refuses in a store file before anything reads a tree or writes a block: a
// file that cannot be a store this program wrote, or one that lost part of its tree. Opening
// such a file as if it were sound would make a new empty table over the old entries, or
// answer reads with a software error one at a time.
//
// A store this program makes is a whole number of blocks long (it grows 16 blocks at a time
// and a stopped change is cut back to its old length). Its first opening writes the directory
// alone; the table is defined by the next change, so a store without any table is exactly
// that one block, with an empty free-block list (a lone directory holds no entries to lose). Every
// block a table's index nodes name lies inside the file; the index nodes are a small part of a tree
// (85 children each for the entries' table), so walking them costs a few reads where the leaves
// would cost one read per two entries.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/key_order.h"
#include "store/record_store.h"

namespace phonedb {

namespace {

std::string PastTheEnd(int block, int64_t blockCount) {
  return "names block " + std::to_string(block) + ", past the file's last block " +
         std::to_string(blockCount - 1) + " (the file is shorter than its tree)";
}

}  // namespace

std::string RecordStore::DamageAtOpening() const {
  int64_t length = file_.Length();
  if (length % kBlockSize != 0) {
    return "damaged: its length, " + std::to_string(length) +
           " bytes, is not a whole number of 1024-byte blocks";
  }
  bool anyTable = false;
  for (int table = 1; table <= kTableLimit; ++table) {
    const TableSlot& slot = slots_[static_cast<size_t>(table)];
    const std::string name = "table " + std::to_string(table);
    if (slot.root == 0) {
      if (slot.keyLength != 0 || slot.recordLength != 0 || slot.height != 0) {
        return "damaged: " + name + " has lengths but no root block (its slot was overwritten)";
      }
      continue;
    }
    anyTable = true;
    if (slot.root < 1 || slot.root >= blockCount_) {
      return "damaged: the root of " + name + " " + PastTheEnd(slot.root, blockCount_);
    }
    std::string past = IndexChildPastTheEnd(slot);
    if (!past.empty()) return "damaged: in " + name + ", " + std::move(past);
  }
  bool freshDirectory = blockCount_ == 1 && FreeListHead() == 0;
  if (!anyTable && !freshDirectory) {
    return "damaged: it holds no table (its directory block is blank or overwritten)";
  }
  return "";
}

// Walks the index levels from the root, each block once. Only a node that reads as the index
// node its parent names is taken at its word: a count within the capacity, ascending keys and,
// below the root, a last key equal to the parent's entry for it (a height above the tree's
// makes leaves read as index nodes, whose "children" are record bytes). Any other node is left
// for the descent to refuse when it is reached.
std::string RecordStore::IndexChildPastTheEnd(const TableSlot& slot) const {
  int entrySize = slot.keyLength + 2;
  if (slot.height < 1 || slot.height > DescentPath::kHighestLevel || slot.keyLength < 0 ||
      kNodeHeaderSize + 2 * entrySize > kBlockSize) {
    return "";
  }
  auto keyLength = static_cast<size_t>(slot.keyLength);
  int capacity = (kBlockSize - kNodeHeaderSize) / entrySize;
  struct Node {
    int block;
    std::optional<std::string> lastKey;  // what the parent's entry says; none for the root
  };
  std::vector<bool> seen(static_cast<size_t>(blockCount_));
  std::vector<Node> level{{slot.root, std::nullopt}};
  std::array<unsigned char, kBlockSize> bytes;
  auto keyAt = [&](int j) {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + kNodeHeaderSize +
                           static_cast<size_t>(j * entrySize),
                       keyLength);
  };
  for (int height = slot.height; height >= 1; --height) {
    std::vector<Node> below;
    for (const Node& node : level) {
      if (seen[static_cast<size_t>(node.block)]) continue;
      seen[static_cast<size_t>(node.block)] = true;
      if (InspectBlock(node.block, bytes) != kBlockSize) continue;
      int count = DecodeInt16(bytes.data());
      if (count < 1 || count > capacity ||
          !KeysAscend(bytes.data() + kNodeHeaderSize, count, entrySize, slot.keyLength) ||
          (node.lastKey && keyAt(count - 1) != *node.lastKey)) {
        continue;
      }
      for (int j = 0; j < count; ++j) {
        size_t at =
            kNodeHeaderSize + static_cast<size_t>(j) * static_cast<size_t>(entrySize) + keyLength;
        int child = DecodeInt16(bytes.data() + at);
        if (child >= blockCount_) {
          return "block " + std::to_string(node.block) + " " + PastTheEnd(child, blockCount_);
        }
        if (child >= 1 && height > 1) below.push_back({child, keyAt(j)});
      }
    }
    level = std::move(below);
  }
  return "";
}

}  // namespace phonedb
