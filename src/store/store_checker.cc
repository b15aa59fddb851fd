#include "store/store_checker.h"

#include <algorithm>
#include <array>
#include <optional>

#include "store/record_store_internals.h"

namespace phonedb {

namespace {

constexpr size_t kMaxProblems = 50;
using Block = std::array<unsigned char, kBlockSize>;

int Int16(const Block& bytes, int offset) {
  return DecodeInt16(bytes.data() + offset);
}

std::string Printable(const std::string& key) {
  std::string text;
  for (unsigned char c : key) {
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      static const char digits[] = "0123456789abcdef";
      text += "\\x";
      text += digits[c >> 4];
      text += digits[c & 15];
    }
  }
  return "\"" + text + "\"";
}

class TableChecker {
 public:
  TableChecker(const RecordStore& store, int tableNumber)
      : store_(store), table_(tableNumber), seen_(SeenSize(store)) {}

  StoreCheckReport Run();

 private:
  static size_t SeenSize(const RecordStore& store) {
    return static_cast<size_t>(
        std::clamp<int64_t>(store.BlockCount(), 1, RecordStore::kHighestBlock + 1));
  }
  bool SlotSound();
  // Where a block number was found: in the slot (parentBlock 0) or in an index entry.
  struct Reference {
    int parentBlock;
    int parentLevel;
    int entry;
    std::string Text(int table) const {
      if (parentBlock == 0) return "the root of table " + std::to_string(table);
      return "entry " + std::to_string(entry) + " of block " + std::to_string(parentBlock) +
             " (level " + std::to_string(parentLevel) + ")";
    }
  };
  std::optional<std::string> Visit(int block, int level, const Reference& from);
  void CheckLeafKeys(const Block& bytes, int block, int count);
  std::optional<std::string> VisitChildren(const Block& bytes, int block, int level, int count);
  void CheckFreeList();
  void ReportUnreachable();
  size_t ProblemsSoFar() const { return report_.problems.size() + unreported_; }
  bool InFile(int block) const { return block >= 1 && block < store_.BlockCount(); }
  std::string Key(const Block& bytes, int offset) const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + offset,
                       static_cast<size_t>(keyLength_));
  }
  void Problem(const std::string& text) {
    if (report_.problems.size() < kMaxProblems) {
      report_.problems.push_back(text);
    } else {
      ++unreported_;
    }
  }

  const RecordStore& store_;
  int table_;
  int keyLength_ = 0;
  int leafEntrySize_ = 0;
  int indexEntrySize_ = 0;
  int leafCapacity_ = 0;
  int indexCapacity_ = 0;
  std::vector<char> seen_;
  std::optional<std::string> previousKey_;
  // The leaf keys reached, in walk order, and whether a search for each gets through: not
  // when a node on its way is one the store's descent refuses.
  std::vector<std::string> leafKeys_;
  std::vector<bool> searchable_;
  StoreCheckReport report_;
  int64_t unreported_ = 0;
};

StoreCheckReport TableChecker::Run() {
  if (SlotSound()) {
    const TableSlot& slot = StoreInternals::Slot(store_, table_);
    report_.height = slot.height;
    Visit(slot.root, slot.height, Reference{0, 0, 0});
    ReportUnreachable();
  }
  report_.treeProblems = static_cast<int64_t>(ProblemsSoFar());
  CheckFreeList();
  if (unreported_ > 0) {
    report_.problems.push_back("and " + std::to_string(unreported_) + " more problems");
  }
  return report_;
}

bool TableChecker::SlotSound() {
  if (table_ < 1 || table_ > RecordStore::kTableLimit) {
    Problem("table number " + std::to_string(table_) + " is outside 1 to 20");
    return false;
  }
  const TableSlot& slot = StoreInternals::Slot(store_, table_);
  std::string name = "table " + std::to_string(table_);
  if (slot.root == 0) {
    Problem(name + " is not defined");
    return false;
  }
  keyLength_ = slot.keyLength;
  int recordLength = slot.recordLength;
  if (keyLength_ < 0 || recordLength < 0 || keyLength_ + recordLength == 0 ||
      keyLength_ + recordLength + RecordStore::kNodeHeaderSize > kBlockSize) {
    Problem(name + " has key length " + std::to_string(keyLength_) + " and record length " +
            std::to_string(recordLength) + ", which no block can hold");
    return false;
  }
  if (slot.height < 0 || slot.height > DescentPath::kHighestLevel) {
    Problem(name + " has height " + std::to_string(slot.height) + ", outside 0 to " +
            std::to_string(DescentPath::kHighestLevel));
    return false;
  }
  leafEntrySize_ = keyLength_ + recordLength;
  indexEntrySize_ = keyLength_ + 2;
  leafCapacity_ = (kBlockSize - RecordStore::kNodeHeaderSize) / leafEntrySize_;
  indexCapacity_ = (kBlockSize - RecordStore::kNodeHeaderSize) / indexEntrySize_;
  return true;
}

// Checks the subtree of `block` at `level`; answers its last key, or nothing when the
// block could not be walked (the problem is reported).
std::optional<std::string> TableChecker::Visit(int block, int level, const Reference& from) {
  auto name = [&] {
    return "block " + std::to_string(block) + " (level " + std::to_string(level) + ")";
  };
  if (!InFile(block)) {
    Problem(from.Text(table_) + " names block " + std::to_string(block) +
            ", outside the file's blocks 1 to " + std::to_string(store_.BlockCount() - 1));
    return std::nullopt;
  }
  if (seen_[static_cast<size_t>(block)] != 0) {
    Problem(from.Text(table_) + " names " + name() + ", which the tree already reached");
    return std::nullopt;
  }
  seen_[static_cast<size_t>(block)] = 1;
  ++report_.nodes;
  Block bytes;
  if (StoreInternals::InspectBlock(store_, block, bytes) != kBlockSize) {
    Problem(name() + " is held by the file only in part");
    return std::nullopt;
  }
  int count = Int16(bytes, 0);
  int capacity = level == 0 ? leafCapacity_ : indexCapacity_;
  if (count < 0 || count > capacity) {
    Problem(name() + " holds " + std::to_string(count) + " entries, outside 0 to its capacity " +
            std::to_string(capacity));
    return std::nullopt;
  }
  if (count == 0) {
    if (!(from.parentBlock == 0 && level == 0)) Problem(name() + " holds no entries");
    return std::nullopt;
  }
  if (level > 0) return VisitChildren(bytes, block, level, count);
  size_t problems = ProblemsSoFar();
  CheckLeafKeys(bytes, block, count);
  report_.entries += count;
  for (int j = 0; j < count; ++j) {
    leafKeys_.push_back(Key(bytes, RecordStore::kNodeHeaderSize + j * leafEntrySize_));
    searchable_.push_back(ProblemsSoFar() == problems);
  }
  return Key(bytes, RecordStore::kNodeHeaderSize + (count - 1) * leafEntrySize_);
}

void TableChecker::CheckLeafKeys(const Block& bytes, int block, int count) {
  for (int j = 0; j < count; ++j) {
    std::string key = Key(bytes, RecordStore::kNodeHeaderSize + j * leafEntrySize_);
    if (previousKey_ && *previousKey_ >= key) {
      Problem("key " + Printable(key) + " (entry " + std::to_string(j) + " of block " +
              std::to_string(block) + ") does not sort after the key before it, " +
              Printable(*previousKey_));
    }
    previousKey_ = key;
  }
}

std::optional<std::string> TableChecker::VisitChildren(const Block& bytes, int block, int level,
                                                       int count) {
  std::optional<std::string> last;
  for (int j = 0; j < count; ++j) {
    int entry = RecordStore::kNodeHeaderSize + j * indexEntrySize_;
    std::string key = Key(bytes, entry);
    int child = Int16(bytes, entry + keyLength_);
    Reference from{block, level, j};
    size_t firstKey = leafKeys_.size();
    size_t problems = ProblemsSoFar();
    std::optional<std::string> childLast = Visit(child, level - 1, from);
    if (childLast && *childLast != key) {
      Problem(from.Text(table_) + " has key " + Printable(key) + " but its child, block " +
              std::to_string(child) + ", ends with " + Printable(*childLast));
    }
    // The descent refuses a child with any fault, so nothing below it can be found.
    if (ProblemsSoFar() != problems) {
      std::fill(searchable_.begin() + static_cast<std::ptrdiff_t>(firstKey), searchable_.end(),
                false);
    }
    last = key;
  }
  return last;
}

// Names the entries the walk reached that no read, write or purge can get to, so that the
// user knows what a repair has to bring back.
void TableChecker::ReportUnreachable() {
  constexpr size_t kNamed = 20;
  std::string named;
  size_t unreachable = 0;
  for (size_t i = 0; i < leafKeys_.size(); ++i) {
    if (searchable_[i]) continue;
    if (++unreachable <= kNamed) named += (named.empty() ? "" : ", ") + Printable(leafKeys_[i]);
  }
  if (unreachable == 0) return;
  std::string more =
      unreachable > kNamed ? " and " + std::to_string(unreachable - kNamed) + " more" : "";
  Problem(std::to_string(unreachable) + (unreachable == 1 ? " entry" : " entries") +
          " cannot be reached through the tree: " + named + more);
}

void TableChecker::CheckFreeList() {
  std::vector<char> onList(seen_.size(), 0);
  int previous = 0;
  for (int block = StoreInternals::FreeListHead(store_); block != 0;) {
    std::string where = previous == 0 ? std::string("the free-block list's head")
                                      : "free block " + std::to_string(previous);
    if (!InFile(block)) {
      Problem(where + " names block " + std::to_string(block) +
              ", outside the file's blocks 1 to " + std::to_string(store_.BlockCount() - 1));
      return;
    }
    if (onList[static_cast<size_t>(block)] != 0) {
      Problem(where + " leads back to free block " + std::to_string(block) +
              ": the free-block list has a cycle");
      return;
    }
    onList[static_cast<size_t>(block)] = 1;
    ++report_.freeBlocks;
    if (seen_[static_cast<size_t>(block)] != 0) {
      Problem("free block " + std::to_string(block) + " is also a node of table " +
              std::to_string(table_));
    }
    Block bytes;
    if (StoreInternals::InspectBlock(store_, block, bytes) != kBlockSize) {
      Problem("free block " + std::to_string(block) + " is held by the file only in part");
      return;
    }
    previous = block;
    block = Int16(bytes, 0);
  }
}

}  // namespace

std::string StoreCheckReport::Text() const {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

StoreCheckReport CheckTable(const RecordStore& store, int tableNumber) {
  return TableChecker(store, tableNumber).Run();
}

}  // namespace phonedb
