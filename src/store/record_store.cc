// The store file "database" and the operations below the tree: opening, block transfers,
// the table directory and the free-block list.
//
// File format. A sequence of 1024-byte blocks; block n occupies bytes 1024n to 1024n + 1023.
// Every integer in a block is 16-bit signed two's complement, least significant byte first
// (int16). Block numbers are int16, so data blocks run from 1 to 32767; block 0 is the
// directory, and a block number 0 in a link or a slot means "no block".
//
// Block 0, the directory: 21 slots of 8 bytes at offsets 0 to 167, slot t at offset 8t.
//   slot offset   slots 1 to 20 (tables)              slot 0 (the store's own)
//   0  int16      root block; 0 = table not defined   0
//   2  int16      key length in bytes                 head of the free-block list; 0 = empty
//   4  int16      record length in bytes              block size: 1024 (0 is accepted too)
//   6  int16      height: the root's level, 0 = leaf  0
//   Bytes 168 to 1023 are not significant: they are whatever the I/O area held when the
//   directory was written, and are never read.
//
// Node blocks (leaves and index nodes of a table's tree):
//   0  int16      entry count
//   2  ...        the entries back to back, ascending by key:
//                 leaf entry:  key (key-length bytes), record (record-length bytes)
//                 index entry: key (key-length bytes), int16 child block number; the key is
//                              the child's last key (its high key)
//   The bytes after the last entry are not significant (whatever the working memory held).
//   A leaf holds at most (1024 - 2) / (key length + record length) entries, an index node
//   at most (1024 - 2) / (key length + 2).
//
// Free blocks:
//   0  int16      the next free block; 0 = end of the list
//   2  ...        not significant
//
// The block count is the file length divided by 1024, rounded up; the file grows 16 blocks
// at a time: the first new block is handed out, the other 15 go onto the free-block list,
// which is used last-freed-first.
#include "store/record_store.h"

#include <algorithm>
#include <utility>

#include "platform/fatal.h"

// Whether each change flushes the journal and the store to the device: the build's choice.
#ifdef PHONEDB_SYNC
constexpr bool syncByDefault = true;
#else
constexpr bool syncByDefault = false;
#endif

namespace phonedb {

namespace {

constexpr int slotSize = 8;
constexpr int growthBlocks = 16;

}  // namespace

RecordStore::RecordStore(Console& console, std::string directory)
    : console_(console),
      directory_(std::move(directory)),
      memory_(console),
      syncChanges_(syncByDefault) {}

RecordStore::~RecordStore() = default;

StoreStatus RecordStore::OpenStore(StoreLock lock) {
  CloseFile();
  memory_.Clear();
  path_ = DescentPath{};
  slots_.fill(TableSlot{});
  freeCount_ = 0;
  freeListSound_ = true;
  openProblem_.clear();
  recoveredAtOpen_ = false;
  openExclusive_ = false;
  if (!file_.Open(directory_ + "/database", lock)) {
    openProblem_ = "in use by another phonedb, which holds its lock";
    return 1;
  }
  journal_.Open(directory_ + "/database-journal");
  if (lock == StoreLock::kShared) {
    // A reader may not write, so it cannot undo a change a stopped program left half done;
    // it leaves the store to the next program that opens it for writing.
    if (JournalHot()) {
      file_.Close();
      openProblem_ =
          "a stopped program left a change unfinished; starting phonedb, or phonedb-tool "
          "rebuild-index, undoes it";
      return 1;
    }
  } else {
    openExclusive_ = true;
    recoveredAtOpen_ = PlayBackJournal();
  }
  int64_t length = file_.Length();
  blockCount_ = (length + blockSize - 1) / blockSize;
  if (blockCount_ == 0) {
    slots_[0].recordLength = blockSize;
    bool own = BeginOwnChange();
    SaveDirectory();
    EndOwnChange(own);
    return 0;
  }
  LoadDirectory();
  int storedBlockSize = slots_[0].recordLength;
  if (storedBlockSize != blockSize && storedBlockSize != 0) {
    console_.Write("wrong blocksize");
    console_.WriteNumber(storedBlockSize);
    console_.Write("not");
    console_.WriteNumber(blockSize);
    console_.NewLine();
    openProblem_ = "not a store file of 1024-byte blocks (its block size reads " +
                   std::to_string(storedBlockSize) + ")";
    return 1;
  }
  CountFreeBlocks();
  return 0;
}

// The journal's records are in the order the blocks were first overwritten; each block is
// there once, but the playback runs backwards so that the oldest bytes would win anyway.
bool RecordStore::PlayBackJournal() {
  int64_t oldLength = 0;
  std::vector<Journal::Record> records;
  if (!journal_.ReadHot(oldLength, records)) return false;
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (static_cast<int64_t>(record->block) * blockSize >= oldLength) continue;
    file_.Buffer() = record->bytes;
    file_.WriteRecord(record->block);
  }
  file_.Truncate(oldLength);
  if (syncChanges_) file_.Sync();
  if (!keepPlayedJournalHot_) journal_.Invalidate();
  return true;
}

bool RecordStore::JournalHot() {
  int64_t oldLength = 0;
  std::vector<Journal::Record> records;
  return journal_.ReadHot(oldLength, records);
}

bool RecordStore::BeginOwnChange() {
  if (explicitChange_ || !journalChanges_) return false;
  journal_.Begin(file_.Length(), false);
  storeChanged_ = false;
  return true;
}

void RecordStore::EndOwnChange(bool began) {
  if (began) CommitOpenChange();
}

void RecordStore::CommitOpenChange() {
  if (syncChanges_ && storeChanged_) file_.Sync();
  journal_.Finish();
  storeChanged_ = false;
}

StoreStatus RecordStore::BeginChange() {
  if (!file_.IsOpen() || explicitChange_) return -1;
  explicitChange_ = true;
  storeChanged_ = false;
  if (!journalChanges_) return 0;
  journal_.Begin(file_.Length(), false);
  journal_.Flush(syncChanges_);
  return 0;
}

StoreStatus RecordStore::CommitChange() {
  if (!explicitChange_) return -1;
  explicitChange_ = false;
  CommitOpenChange();
  return 0;
}

void RecordStore::HoldForJournal(int block, const unsigned char* bytes) {
  if (journal_.Needs(block)) journal_.Stage(block, bytes);
}

void RecordStore::JournalBeforeChange(int block) {
  if (!journal_.Active()) return;
  if (journal_.Needs(block)) {
    std::array<unsigned char, blockSize> old;
    if (block == 0) {
      old = directoryBytes_;
    } else {
      file_.Inspect(block, old);
    }
    journal_.Stage(block, old.data());
  }
  if (journal_.HasStaged() || !journal_.Hot()) journal_.Flush(syncChanges_);
  storeChanged_ = true;
}

void RecordStore::ReserveGrowth(int64_t blocks) {
  if (blocks <= 0) return;
  int64_t steps = (blocks + growthBlocks - 1) / growthBlocks;
  int64_t target = std::min<int64_t>(blockCount_ + steps * growthBlocks, highestBlock + 1);
  if (target * blockSize <= file_.Length()) return;
  JournalBeforeChange(-1);
  file_.Reserve(target * blockSize);
}

// Walks the free-block list once, so that a write can tell before it changes anything
// whether the blocks it needs are there, and so that a damaged list (a link outside the
// file, a block met twice, a block the file holds only in part) is never handed out from.
void RecordStore::CountFreeBlocks() {
  std::vector<bool> seen(static_cast<size_t>(std::min<int64_t>(blockCount_, highestBlock + 1)));
  std::array<unsigned char, blockSize> bytes;
  freeCount_ = 0;
  freeListSound_ = true;
  for (int block = FreeListHead(); block != 0;) {
    if (block < 1 || block >= blockCount_ || seen[static_cast<size_t>(block)] ||
        InspectBlock(block, bytes) != blockSize) {
      freeListSound_ = false;
      return;
    }
    seen[static_cast<size_t>(block)] = true;
    ++freeCount_;
    block = DecodeInt16(bytes.data());
  }
}

int RecordStore::ReadBlock(int block, int address) {
  std::array<unsigned char, blockSize>& buffer = file_.Buffer();
  if (block >= 0 && block < blockCount_) {
    lastBlockHeld_ = file_.ReadRecord(block);
  } else {
    buffer.fill(0);
    lastBlockHeld_ = 0;
  }
  std::copy_n(buffer.data(), blockSize, memory_.Data() + StoreMemory::ioArea);
  if (block == 0) directoryBytes_ = buffer;
  memory_.Blt(StoreMemory::ioArea, address, blockSize);
  return memory_.Int16At(StoreMemory::ioArea);
}

StoreStatus RecordStore::WriteBlock(int block, int address) {
  if (block < 0 || block > highestBlock) {
    FatalError("store: write of block " + std::to_string(block) + " refused");
  }
  memory_.Blt(address, StoreMemory::ioArea, blockSize);
  std::copy_n(memory_.Data() + StoreMemory::ioArea, blockSize, file_.Buffer().data());
  JournalBeforeChange(block);
  file_.WriteRecord(block);
  if (block == 0) directoryBytes_ = file_.Buffer();
  if (writeLog_ != nullptr) writeLog_->push_back(block);
  return 0;
}

int RecordStore::InspectBlock(int block, std::array<unsigned char, blockSize>& bytes) const {
  if (block < 0 || block >= blockCount_) {
    bytes.fill(0);
    return 0;
  }
  return file_.Inspect(block, bytes);
}

StoreStatus RecordStore::SaveDirectory() {
  for (int t = 0; t <= tableLimit; ++t) {
    const TableSlot& slot = slots_[static_cast<size_t>(t)];
    int at = StoreMemory::ioArea + slotSize * t;
    memory_.PutInt16(slot.root, at);
    memory_.PutInt16(slot.keyLength, at + 2);
    memory_.PutInt16(slot.recordLength, at + 4);
    memory_.PutInt16(slot.height, at + 6);
  }
  WriteBlock(0, StoreMemory::ioArea);
  if (blockCount_ == 0) blockCount_ = 1;
  return 0;
}

StoreStatus RecordStore::LoadDirectory() {
  ReadBlock(0, StoreMemory::ioArea);
  for (int t = 0; t <= tableLimit; ++t) {
    TableSlot& slot = slots_[static_cast<size_t>(t)];
    int at = StoreMemory::ioArea + slotSize * t;
    slot.root = memory_.Int16At(at);
    slot.keyLength = memory_.Int16At(at + 2);
    slot.recordLength = memory_.Int16At(at + 4);
    slot.height = memory_.Int16At(at + 6);
  }
  return 0;
}

StoreStatus RecordStore::AllocateBlock(int& block) {
  block = 0;
  int head = FreeListHead();
  HoldDirectoryForJournal();
  if (head == 0) return ExtendFile(block);
  if (!freeListSound_ || head < 1 || head >= blockCount_) return -1;
  int next = ReadBlock(head, StoreMemory::ioArea);
  HoldForJournal(head, memory_.Data() + StoreMemory::ioArea);
  if (!BlockHeldWhole() || next < 0 || next >= blockCount_) {
    freeListSound_ = false;
    return -1;
  }
  slots_[0].keyLength = next;
  SaveDirectory();
  --freeCount_;
  block = head;
  return 0;
}

StoreStatus RecordStore::FreeBlock(int block) {
  if (block < 1 || block > highestBlock) return 1;
  HoldDirectoryForJournal();
  memory_.PutInt16(FreeListHead(), StoreMemory::ioArea);
  WriteBlock(block, StoreMemory::ioArea);
  slots_[0].keyLength = block;
  SaveDirectory();
  ++freeCount_;
  return 0;
}

StoreStatus RecordStore::ExtendFile(int& block) {
  block = 0;
  if (blockCount_ > highestBlock) return storeFullStatus;
  int first = static_cast<int>(blockCount_);
  ReserveGrowth(growthBlocks);
  int freed = 0;
  while (freed < growthBlocks - 1 && FreeBlock(first + freed + 1) == 0) ++freed;
  block = first;
  blockCount_ += 1 + freed;
  file_.Reopen();
  return 0;
}

StoreStatus RecordStore::SelectTable(int tableNumber) {
  if (tableNumber > tableLimit || tableNumber <= 0) return 1;
  const TableSlot& slot = slots_[static_cast<size_t>(tableNumber)];
  int keyLength = slot.keyLength;
  int recordLength = slot.recordLength;
  if (keyLength == 0 && recordLength == 0) return 1;
  if (keyLength < 0 || recordLength < 0 || nodeHeaderSize + keyLength + recordLength > blockSize) {
    return -1;
  }
  tableNumber_ = tableNumber;
  context_.keyLength = keyLength;
  context_.recordLength = recordLength;
  context_.leafEntrySize = keyLength + recordLength;
  context_.indexEntrySize = keyLength + 2;
  context_.height = slot.height;
  context_.root = slot.root;
  context_.leafCapacity = (blockSize - nodeHeaderSize) / context_.leafEntrySize;
  context_.indexCapacity = (blockSize - nodeHeaderSize) / context_.indexEntrySize;
  return 0;
}

void RecordStore::SetHeight(int height) {
  slots_[static_cast<size_t>(tableNumber_)].height = height;
  context_.height = height;
  SaveDirectory();
}

StoreStatus RecordStore::DefineTable(int tableNumber, int keyLength, int recordLength) {
  bool own = BeginOwnChange();
  StoreStatus status = DefineTableInChange(tableNumber, keyLength, recordLength);
  EndOwnChange(own);
  return status;
}

StoreStatus RecordStore::DefineTableInChange(int tableNumber, int keyLength, int recordLength) {
  openProblem_ = "table " + std::to_string(tableNumber) + " cannot be defined with key length " +
                 std::to_string(keyLength) + " and record length " + std::to_string(recordLength);
  if (tableNumber > tableLimit || tableNumber <= 0) return 1;
  if (keyLength == 0 && recordLength == 0) return 1;
  if (keyLength < 0 || recordLength < 0) return 1;
  if (keyLength + recordLength + nodeHeaderSize > blockSize) return 1;
  // An index node must hold two entries, or the first split of the root has nowhere to go.
  if (nodeHeaderSize + 2 * (keyLength + 2) > blockSize) return 1;
  memory_.PutInt16(0, StoreMemory::nodeArea);
  int root = 0;
  StoreStatus status = AllocateBlock(root);
  if (status != 0) {
    openProblem_ =
        status < 0 ? "damaged: its free-block list is broken" : "no block is left for a new table";
    return status < 0 ? -1 : 1;
  }
  openProblem_.clear();
  WriteBlock(root, StoreMemory::nodeArea);
  slots_[static_cast<size_t>(tableNumber)] = TableSlot{root, keyLength, recordLength, 0};
  return SaveDirectory();
}

StoreStatus RecordStore::TableDefined(int tableNumber) {
  if (tableNumber > tableLimit || tableNumber <= 0) return 1;
  return slots_[static_cast<size_t>(tableNumber)].root != 0 ? 0 : 1;
}

std::string RecordStore::ExtractString(int address, int length) {
  return memory_.ExtractString(address, length);
}

void RecordStore::InsertString(const std::string& text, int address) {
  memory_.InsertString(text, address);
}

StoreStatus RecordStore::TakeBuiltFile() {
  if (!file_.IsOpen() || !openExclusive_ || explicitChange_) return -1;
  file_.ReplaceWith(BuildPath(), syncChanges_);
  path_ = DescentPath{};
  blockCount_ = (file_.Length() + blockSize - 1) / blockSize;
  LoadDirectory();
  CountFreeBlocks();
  return 0;
}

StoreStatus RecordStore::CloseTable() {
  return 0;
}

StoreStatus RecordStore::CloseFile() {
  if (explicitChange_) CommitChange();
  journal_.Close();
  file_.Close();
  return 0;
}

}  // namespace phonedb
