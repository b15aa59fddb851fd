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
#include <map>
#include <utility>

#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/flush.h"

namespace phonedb {

namespace {

constexpr int kSlotSize = 8;
constexpr int kGrowthBlocks = 16;
// The space the file grows into is reserved ahead by an eighth of the file (in whole growths),
// at least one growth's and at most 256 blocks' worth, so that a change that grows a large file
// many times asks the file system for space once in 16 growths, while a small store holds no
// more unused room than one growth's.
constexpr int64_t kMostBlocksAhead = 256;
// The blocks a change holds in memory at most before it writes them (a quarter of a
// megabyte): a change that writes more writes them out as it goes, the journal first.
constexpr size_t kHeldBlocks = 256;

}  // namespace

RecordStore::RecordStore(std::string directory, StoreDiagnostics& diagnostics)
    : diagnostics_(diagnostics),
      directory_(std::move(directory)),
      memory_(diagnostics),
      syncChanges_(kFlushByDefault) {}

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
  readsAsBeforeChange_ = false;
  playbackDeferred_ = false;
  changedVersions_.clear();
  playedJournalHot_ = false;
  changeDepth_ = 0;
  const std::string path = directory_ + "/database";
  if (!file_.Open(path, lock)) {
    openProblem_ = "in use by another phonedb or phonedb-tool, which holds its lock";
    return StoreStatus::kNotFound;
  }
  // A store made here must keep its name through a power cut before anything relies on it.
  if (file_.Created() && syncChanges_ && !FlushFolderOf(path)) {
    FatalSystemError("cannot flush the folder of", path);
  }
  openProblem_ = journal_.Open(directory_ + "/database-journal");
  if (!openProblem_.empty()) {
    file_.Close();
    return StoreStatus::kNotFound;
  }
  fileIdentity_ = file_.Identity();
  openExclusive_ = lock == StoreLock::kExclusive;
  Journal::HotJournal hot;
  if (journal_.ReadHot(hot)) {
    std::string foreign = JournalMismatch(hot);
    if (!foreign.empty()) return RefuseForeignJournal(foreign, lock);
    if (lock == StoreLock::kShared) {
      // A reader may not write, so it cannot undo a change a stopped program left half done;
      // it reads the store as it was before that change, the journal's old blocks laid over
      // the file, and leaves the undoing to the next program that opens it for writing.
      LayOverHotJournal(hot);
    } else if (deferPlayback_) {
      DeferHotJournal(hot);
      playbackDeferred_ = true;
      recoveredAtOpen_ = true;
    } else {
      PlayBackJournal(hot);
      recoveredAtOpen_ = true;
    }
  }
  return ReadOpenedFile(playbackDeferred_ ? StoreLock::kShared : lock);
}

StoreStatus RecordStore::ReadOpenedFile(StoreLock lock) {
  int64_t length = file_.Length();
  blockCount_ = (length + kBlockSize - 1) / kBlockSize;
  if (blockCount_ == 0) {
    slots_[0].recordLength = kBlockSize;
    // A reader writes nothing: an empty store (read as it was before its first change) has
    // no tables.
    if (lock == StoreLock::kShared) return StoreStatus::kOk;
    bool own = BeginOwnChange();
    SaveDirectory();
    EndOwnChange(own);
    return StoreStatus::kOk;
  }
  LoadDirectory();
  int storedBlockSize = slots_[0].recordLength;
  if (storedBlockSize != kBlockSize && storedBlockSize != 0) {
    diagnostics_.WriteLine(
        {"wrong blocksize", ConsoleNumber(storedBlockSize), "not", ConsoleNumber(kBlockSize)},
        LineLayout::kJoined);
    openProblem_ = "not a store file of 1024-byte blocks (its block size reads " +
                   std::to_string(storedBlockSize) + ")";
    return StoreStatus::kNotFound;
  }
  openProblem_ = DamageAtOpening();
  if (!openProblem_.empty()) return StoreStatus::kDamaged;
  CountFreeBlocks();
  return StoreStatus::kOk;
}

// The journal's records are in the order the blocks were first overwritten; each block is
// there once, but the playback runs backwards so that the oldest bytes would win anyway.
void RecordStore::RestoreJournalled(const Journal::HotJournal& hot) {
  for (auto record = hot.records.rbegin(); record != hot.records.rend(); ++record) {
    file_.Buffer() = record->bytes;
    file_.WriteRecord(record->block);
  }
  file_.Truncate(hot.oldLength);
  if (syncChanges_) file_.Sync();
}

void RecordStore::PlayBackJournal(const Journal::HotJournal& hot) {
  RestoreJournalled(hot);
  if (keepPlayedJournalHot_) {
    playedJournalHot_ = true;
  } else {
    journal_.Invalidate(syncChanges_);
  }
}

void RecordStore::LayOverHotJournal(const Journal::HotJournal& hot) {
  std::map<int64_t, std::array<unsigned char, kBlockSize>> blocks;
  // As the playback would: each block once, the first record of it (the oldest bytes) wins.
  for (const Journal::Record& record : hot.records) blocks.emplace(record.block, record.bytes);
  file_.LayOver(hot.oldLength, std::move(blocks));
  readsAsBeforeChange_ = true;
}

// A change only ever grows the store file and journals only blocks inside its old length, and
// the journal records the directory block as it was when the change began: the store still
// holds it, unless the change overwrote it, and then the journal holds its old bytes.
std::string RecordStore::JournalMismatch(const Journal::HotJournal& hot) const {
  int64_t length = file_.Length();
  int64_t oldLength = hot.oldLength;
  if (oldLength % kBlockSize != 0) {
    return "its old length, " + std::to_string(oldLength) +
           " bytes, is not a whole number of blocks";
  }
  if (oldLength > length) {
    return "it would grow the store from " + std::to_string(length) + " to " +
           std::to_string(oldLength) + " bytes";
  }
  // A change that began with the file empty made the directory block and nothing more: its
  // playback cuts that block off, whatever file it was made for.
  if (oldLength == 0) {
    return length > kBlockSize ? "it would empty a store of " + std::to_string(length) + " bytes"
                               : "";
  }
  const std::array<unsigned char, kBlockSize>* oldDirectory = nullptr;
  for (const Journal::Record& record : hot.records) {
    if (record.block < 0 || record.block * kBlockSize >= oldLength) {
      return "it holds block " + std::to_string(record.block) + ", outside the store's old " +
             std::to_string(oldLength / kBlockSize) + " blocks";
    }
    if (record.block == 0) oldDirectory = &record.bytes;
  }
  std::array<unsigned char, kBlockSize> directory{};
  if (oldDirectory == nullptr && oldLength > 0) {
    if (file_.Inspect(0, directory) != kBlockSize) return "the store has no directory block";
    oldDirectory = &directory;
  }
  if (!hot.hasIdentity) {
    bool blank =
        oldDirectory != nullptr && std::all_of(oldDirectory->begin(), oldDirectory->end(),
                                               [](unsigned char byte) { return byte == 0; });
    return blank ? "it would blank the directory block" : "";
  }
  // The file's device and inode are not compared: a copy of both files, or the files as a
  // power cut leaves them after a rebuild, are the same store in another file. The state is:
  // the directory block the change began with, which the store still holds unless the change
  // rewrote it (and then the journal holds it).
  uint64_t directoryHash =
      oldDirectory == nullptr ? 0 : JournalChecksum(oldDirectory->data(), kBlockSize);
  if (directoryHash != hot.identity.directoryHash) {
    return "it was made for another state of the store (its directory block differs)";
  }
  return "";
}

// A journal that does not belong to the store is neither played nor left where the next
// opening would find it again: a writer moves it aside (it may still be wanted, by hand, for
// the store it was made for) and this opening is refused, so the user learns of it; the next
// one opens the store as it is. A reader may not rename it and only says so.
StoreStatus RecordStore::RefuseForeignJournal(const std::string& why, StoreLock lock) {
  std::string what = "the journal beside it, database-journal, does not belong to it (" + why +
                     "): nothing was played back";
  if (lock == StoreLock::kShared) {
    openProblem_ = what + "; starting phonedb, or phonedb-tool rebuild-index, sets it aside";
  } else {
    openProblem_ = what + "; it was set aside as " + journal_.SetAside() +
                   ", and the next opening uses the store as it is";
  }
  file_.Close();
  return StoreStatus::kNotFound;
}

StoreIdentity RecordStore::ChangeIdentity() const {
  uint64_t directoryHash =
      file_.Length() == 0 ? 0 : JournalChecksum(directoryBytes_.data(), kBlockSize);
  return {fileIdentity_.device, fileIdentity_.inode, directoryHash};
}

void RecordStore::DeferHotJournal(const Journal::HotJournal& hot) {
  std::array<unsigned char, kBlockSize> now;
  changeVisible_ = file_.Length() > hot.oldLength;
  for (const Journal::Record& record : hot.records) {
    changedVersions_.push_back(record.bytes);
    file_.Inspect(record.block, now);
    changedVersions_.push_back(now);
    changeVisible_ = changeVisible_ || now != record.bytes;
  }
  for (int64_t block = (hot.oldLength + kBlockSize - 1) / kBlockSize;
       block * kBlockSize < file_.Length(); ++block) {
    file_.Inspect(block, now);
    changedVersions_.push_back(now);
  }
  LayOverHotJournal(hot);
}

bool RecordStore::ChangedKeys(int tableNumber, std::vector<std::string>& keys) const {
  keys.clear();
  if (!playbackDeferred_ || !changeVisible_ || tableNumber < 1 || tableNumber > kTableLimit) {
    return false;
  }
  const TableSlot& slot = slots_[static_cast<size_t>(tableNumber)];
  const int entrySize = slot.keyLength + slot.recordLength;
  if (slot.root == 0 || slot.keyLength <= 0 || slot.recordLength < 0 ||
      kNodeHeaderSize + entrySize > kBlockSize) {
    return false;
  }
  const int capacity = (kBlockSize - kNodeHeaderSize) / entrySize;
  for (const auto& bytes : changedVersions_) {
    const int count = DecodeInt16(bytes.data());
    const unsigned char* entries = bytes.data() + kNodeHeaderSize;
    if (count < 1 || count > capacity || !KeysAscend(entries, count, entrySize, slot.keyLength)) {
      continue;
    }
    for (int j = 0; j < count; ++j) {
      keys.emplace_back(
          reinterpret_cast<const char*>(entries) + static_cast<ptrdiff_t>(j) * entrySize,
          static_cast<size_t>(slot.keyLength));
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return true;
}

StoreStatus RecordStore::PlayBackDeferred() {
  if (!playbackDeferred_) return StoreStatus::kOk;
  playbackDeferred_ = false;
  readsAsBeforeChange_ = false;
  changedVersions_.clear();
  file_.LiftOverlay();
  Journal::HotJournal hot;
  if (journal_.ReadHot(hot)) PlayBackJournal(hot);
  path_ = DescentPath{};
  slots_.fill(TableSlot{});
  return ReadOpenedFile(StoreLock::kExclusive);
}

bool RecordStore::BeginOwnChange() {
  if (explicitChange_ || !journalChanges_) return false;
  journal_.Begin(file_.Length(), ChangeIdentity(), false);
  storeChanged_ = false;
  return true;
}

void RecordStore::EndOwnChange(bool began) {
  if (began) CommitOpenChange();
}

void RecordStore::EndOperation(bool began) {
  if (began) {
    CommitOpenChange();
  } else if (holdUntilSettled_) {
    // SettleChange writes every held block, these leaves among them.
    gainedLeaves_.clear();
    journalPending_ = false;
  } else {
    SettleOperation();
  }
}

// The held blocks reach the file first, then the device, before the journal is made cold, and
// the journal's cold mark before the change is confirmed. A played journal kept hot goes cold
// with the change that brought the caller's files back in step, whether or not that change
// wrote to the store.
void RecordStore::CommitOpenChange() {
  holdUntilSettled_ = false;
  WriteHeldBlocks();
  if (syncChanges_ && storeChanged_) file_.Sync();
  const bool replacedPlayed = journal_.Hot();
  journal_.Finish(syncChanges_);
  if (playedJournalHot_ && !replacedPlayed) journal_.Invalidate(syncChanges_);
  playedJournalHot_ = false;
  storeChanged_ = false;
}

StoreStatus RecordStore::BeginChange() {
  if (!file_.IsOpen() || playbackDeferred_) return StoreStatus::kDamaged;
  if (explicitChange_) {
    ++changeDepth_;
    return StoreStatus::kOk;
  }
  explicitChange_ = true;
  storeChanged_ = false;
  if (!journalChanges_) return StoreStatus::kOk;
  journal_.Begin(file_.Length(), ChangeIdentity(), false);
  return StoreStatus::kOk;
}

StoreStatus RecordStore::CommitChange() {
  if (!explicitChange_) return StoreStatus::kDamaged;
  if (changeDepth_ > 0) {
    --changeDepth_;
    return StoreStatus::kOk;
  }
  explicitChange_ = false;
  CommitOpenChange();
  return StoreStatus::kOk;
}

StoreStatus RecordStore::HoldUntilSettled() {
  if (!explicitChange_) return StoreStatus::kDamaged;
  holdUntilSettled_ = true;
  return StoreStatus::kOk;
}

StoreStatus RecordStore::SettleChange() {
  if (!explicitChange_) return StoreStatus::kDamaged;
  holdUntilSettled_ = false;
  WriteHeldBlocks();
  return StoreStatus::kOk;
}

StoreStatus RecordStore::UndoChange() {
  if (!explicitChange_ || changeDepth_ > 0 || !journalChanges_) return StoreStatus::kDamaged;
  explicitChange_ = false;
  storeChanged_ = false;
  // The blocks still held never reached the file. The journal is hot before the change first
  // writes to the file, and holds the old bytes of every block overwritten since: blocks
  // still staged were not overwritten yet.
  gainedLeaves_.clear();
  journalPending_ = false;
  holdUntilSettled_ = false;
  file_.DropHeld();
  if (journal_.Hot()) {
    Journal::HotJournal hot;
    if (!journal_.ReadHot(hot) || hot.oldLength != journal_.OldLength())
      FatalError("store: the journal of the change being undone cannot be read back");
    RestoreJournalled(hot);
  }
  const bool replacedPlayed = journal_.Hot();
  journal_.Finish(syncChanges_);
  if (playedJournalHot_ && !replacedPlayed) journal_.Invalidate(syncChanges_);
  playedJournalHot_ = false;
  memory_.Clear();
  path_ = DescentPath{};
  slots_.fill(TableSlot{});
  return ReadOpenedFile(StoreLock::kExclusive);
}

void RecordStore::HoldForJournal(int block, const unsigned char* bytes) {
  if (journal_.Needs(block)) journal_.Stage(block, bytes);
}

// A block the journal still needs has not been written by this change, so neither the file
// nor the held blocks hold anything of the change for it: Inspect reads its old bytes. The
// staged records go to the journal file only when a held block goes to the store file
// (WriteHeldBlocks) or when an operation that held a block ends (SettleOperation), and with the
// first write the journal goes hot at once: a caller may change files of its own as soon as the
// store's operation returns.
void RecordStore::JournalBeforeChange(int block) {
  if (!journal_.Active()) return;
  if (journal_.Needs(block)) {
    std::array<unsigned char, kBlockSize> old;
    if (block == 0) {
      old = directoryBytes_;
    } else {
      file_.Inspect(block, old);
    }
    journal_.Stage(block, old.data());
  }
  if (!journal_.Hot()) journal_.Flush(syncChanges_);
  storeChanged_ = true;
}

void RecordStore::WriteHeldBlocks() {
  gainedLeaves_.clear();
  journalPending_ = false;
  if (file_.HeldCount() == 0) return;
  journal_.Flush(syncChanges_);
  file_.WriteHeld();
}

// The journal's staged records go to its file when the operation held a block whose old bytes
// are among them; then the leaves that gained entries go to the store file.
void RecordStore::SettleOperation() {
  if (journalPending_) journal_.Flush(syncChanges_);
  journalPending_ = false;
  if (gainedLeaves_.empty()) return;
  file_.WriteHeldRecords(gainedLeaves_);
  gainedLeaves_.clear();
}

void RecordStore::ReserveGrowth(int64_t blocks) {
  if (blocks <= 0) return;
  int64_t steps = (blocks + kGrowthBlocks - 1) / kGrowthBlocks;
  int64_t target = std::min<int64_t>(blockCount_ + steps * kGrowthBlocks, kHighestBlock + 1);
  if (target * kBlockSize <= file_.Length()) return;
  // The room is taken before the journal goes hot: a full disk then stops the change with
  // nothing written and the journal cold.
  int64_t ahead = std::clamp<int64_t>(blockCount_ / 8, kGrowthBlocks, kMostBlocksAhead);
  ahead = std::min<int64_t>(std::max(target, blockCount_ + ahead / kGrowthBlocks * kGrowthBlocks),
                            kHighestBlock + 1);
  file_.ReserveAhead(target * kBlockSize, ahead * kBlockSize);
  JournalBeforeChange(-1);
  file_.Reserve(target * kBlockSize);
}

// Walks the free-block list once, so that a write can tell before it changes anything
// whether the blocks it needs are there, and so that a damaged list (a link outside the
// file, a block met twice, a block the file holds only in part) is never handed out from.
void RecordStore::CountFreeBlocks() {
  std::vector<bool> seen(static_cast<size_t>(std::min<int64_t>(blockCount_, kHighestBlock + 1)));
  std::array<unsigned char, kBlockSize> bytes;
  freeCount_ = 0;
  freeListSound_ = true;
  for (int block = FreeListHead(); block != 0;) {
    if (block < 1 || block >= blockCount_ || seen[static_cast<size_t>(block)] ||
        InspectBlock(block, bytes) != kBlockSize) {
      freeListSound_ = false;
      return;
    }
    seen[static_cast<size_t>(block)] = true;
    ++freeCount_;
    block = DecodeInt16(bytes.data());
  }
}

int RecordStore::ReadBlock(int block, int address) {
  std::array<unsigned char, kBlockSize>& buffer = file_.Buffer();
  if (block >= 0 && block < blockCount_) {
    lastBlockHeld_ = file_.ReadRecord(block);
  } else {
    buffer.fill(0);
    lastBlockHeld_ = 0;
  }
  std::copy_n(buffer.data(), kBlockSize, memory_.Data() + StoreMemory::kIoArea);
  if (block == 0) directoryBytes_ = buffer;
  memory_.Blt(StoreMemory::kIoArea, address, kBlockSize);
  return memory_.Int16At(StoreMemory::kIoArea);
}

void RecordStore::WriteBlock(int block, int address) {
  if (block < 0 || block > kHighestBlock) {
    FatalError("store: write of block " + std::to_string(block) + " refused");
  }
  memory_.Blt(address, StoreMemory::kIoArea, kBlockSize);
  std::copy_n(memory_.Data() + StoreMemory::kIoArea, kBlockSize, file_.Buffer().data());
  JournalBeforeChange(block);
  if (block == 0) directoryBytes_ = file_.Buffer();
  if (writeLog_ != nullptr) writeLog_->push_back(block);
  if (!journal_.Active()) {
    file_.WriteRecord(block);
    return;
  }
  journalPending_ = journalPending_ || journal_.Pending(block);
  file_.HoldRecord(block);
  if (file_.HeldCount() >= kHeldBlocks) WriteHeldBlocks();
}

int RecordStore::InspectBlock(int block, std::array<unsigned char, kBlockSize>& bytes) const {
  if (block < 0 || block >= blockCount_) {
    bytes.fill(0);
    return 0;
  }
  return file_.Inspect(block, bytes);
}

const unsigned char* RecordStore::ViewBlock(int block) const {
  return block < 0 || block >= blockCount_ ? nullptr : file_.View(block);
}

void RecordStore::SaveDirectory() {
  for (int t = 0; t <= kTableLimit; ++t) {
    const TableSlot& slot = slots_[static_cast<size_t>(t)];
    int at = StoreMemory::kIoArea + kSlotSize * t;
    memory_.PutInt16(slot.root, at);
    memory_.PutInt16(slot.keyLength, at + 2);
    memory_.PutInt16(slot.recordLength, at + 4);
    memory_.PutInt16(slot.height, at + 6);
  }
  WriteBlock(0, StoreMemory::kIoArea);
  if (blockCount_ == 0) blockCount_ = 1;
}

void RecordStore::LoadDirectory() {
  ReadBlock(0, StoreMemory::kIoArea);
  for (int t = 0; t <= kTableLimit; ++t) {
    TableSlot& slot = slots_[static_cast<size_t>(t)];
    int at = StoreMemory::kIoArea + kSlotSize * t;
    slot.root = memory_.Int16At(at);
    slot.keyLength = memory_.Int16At(at + 2);
    slot.recordLength = memory_.Int16At(at + 4);
    slot.height = memory_.Int16At(at + 6);
  }
}

StoreStatus RecordStore::AllocateBlock(int& block) {
  block = 0;
  int head = FreeListHead();
  HoldDirectoryForJournal();
  if (head == 0) return ExtendFile(block);
  if (!freeListSound_ || head < 1 || head >= blockCount_) return StoreStatus::kDamaged;
  int next = ReadBlock(head, StoreMemory::kIoArea);
  HoldForJournal(head, memory_.Data() + StoreMemory::kIoArea);
  if (!BlockHeldWhole() || next < 0 || next >= blockCount_) {
    freeListSound_ = false;
    return StoreStatus::kDamaged;
  }
  slots_[0].keyLength = next;
  SaveDirectory();
  --freeCount_;
  block = head;
  return StoreStatus::kOk;
}

StoreStatus RecordStore::FreeBlock(int block) {
  if (block < 1 || block > kHighestBlock) return StoreStatus::kNotFound;
  HoldDirectoryForJournal();
  memory_.PutInt16(FreeListHead(), StoreMemory::kIoArea);
  WriteBlock(block, StoreMemory::kIoArea);
  slots_[0].keyLength = block;
  SaveDirectory();
  ++freeCount_;
  return StoreStatus::kOk;
}

StoreStatus RecordStore::ExtendFile(int& block) {
  block = 0;
  if (blockCount_ > kHighestBlock) return StoreStatus::kStoreFull;
  int first = static_cast<int>(blockCount_);
  ReserveGrowth(kGrowthBlocks);
  int freed = 0;
  while (freed < kGrowthBlocks - 1 && FreeBlock(first + freed + 1) == StoreStatus::kOk) ++freed;
  block = first;
  blockCount_ += 1 + freed;
  file_.Reopen();
  return StoreStatus::kOk;
}

StoreStatus RecordStore::SelectTable(int tableNumber) {
  if (tableNumber > kTableLimit || tableNumber <= 0) return StoreStatus::kNotFound;
  const TableSlot& slot = slots_[static_cast<size_t>(tableNumber)];
  int keyLength = slot.keyLength;
  int recordLength = slot.recordLength;
  if (keyLength == 0 && recordLength == 0) return StoreStatus::kNotFound;
  if (keyLength < 0 || recordLength < 0 ||
      kNodeHeaderSize + keyLength + recordLength > kBlockSize) {
    return StoreStatus::kDamaged;
  }
  tableNumber_ = tableNumber;
  context_.keyLength = keyLength;
  context_.recordLength = recordLength;
  context_.leafEntrySize = keyLength + recordLength;
  context_.indexEntrySize = keyLength + 2;
  context_.height = slot.height;
  context_.root = slot.root;
  context_.leafCapacity = (kBlockSize - kNodeHeaderSize) / context_.leafEntrySize;
  context_.indexCapacity = (kBlockSize - kNodeHeaderSize) / context_.indexEntrySize;
  return StoreStatus::kOk;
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
  if (tableNumber > kTableLimit || tableNumber <= 0) return StoreStatus::kNotFound;
  if (keyLength == 0 && recordLength == 0) return StoreStatus::kNotFound;
  if (keyLength < 0 || recordLength < 0) return StoreStatus::kNotFound;
  if (keyLength + recordLength + kNodeHeaderSize > kBlockSize) return StoreStatus::kNotFound;
  // An index node must hold two entries, or the first split of the root has nowhere to go.
  if (kNodeHeaderSize + 2 * (keyLength + 2) > kBlockSize) return StoreStatus::kNotFound;
  memory_.PutInt16(0, StoreMemory::kNodeArea);
  int root = 0;
  StoreStatus status = AllocateBlock(root);
  if (status != StoreStatus::kOk) {
    openProblem_ = IsSoftwareError(status) ? "damaged: its free-block list is broken"
                                           : "no block is left for a new table";
    return IsSoftwareError(status) ? StoreStatus::kDamaged : StoreStatus::kNotFound;
  }
  openProblem_.clear();
  WriteBlock(root, StoreMemory::kNodeArea);
  slots_[static_cast<size_t>(tableNumber)] = TableSlot{root, keyLength, recordLength, 0};
  SaveDirectory();
  return StoreStatus::kOk;
}

TableSlot RecordStore::DescribeTable(int tableNumber) const {
  if (tableNumber > kTableLimit || tableNumber <= 0) return TableSlot{};
  return slots_[static_cast<size_t>(tableNumber)];
}

StoreStatus RecordStore::TableDefined(int tableNumber) {
  if (tableNumber > kTableLimit || tableNumber <= 0) return StoreStatus::kNotFound;
  return slots_[static_cast<size_t>(tableNumber)].root != 0 ? StoreStatus::kOk
                                                            : StoreStatus::kNotFound;
}

std::string RecordStore::ExtractString(int address, int length) {
  return memory_.ExtractString(address, length);
}

void RecordStore::InsertString(const std::string& text, int address) {
  memory_.InsertString(text, address);
}

StoreStatus RecordStore::TakeBuiltFile() {
  if (!file_.IsOpen() || !openExclusive_ || explicitChange_) return StoreStatus::kDamaged;
  file_.ReplaceWith(BuildPath(), syncChanges_);
  path_ = DescentPath{};
  blockCount_ = (file_.Length() + kBlockSize - 1) / kBlockSize;
  LoadDirectory();
  CountFreeBlocks();
  return StoreStatus::kOk;
}

StoreStatus RecordStore::CloseTable() {
  return StoreStatus::kOk;
}

std::string RecordStore::FileBytes() const {
  std::string bytes;
  std::array<unsigned char, kBlockSize> block;
  for (int64_t index = 0; index * kBlockSize < file_.Length(); ++index) {
    int held = file_.Inspect(index, block);
    bytes.append(reinterpret_cast<const char*>(block.data()), static_cast<size_t>(held));
  }
  return bytes;
}

void RecordStore::CloseFile() {
  if (explicitChange_) {
    explicitChange_ = false;
    changeDepth_ = 0;
    CommitOpenChange();
  }
  journal_.Close();
  file_.Close();
}

}  // namespace phonedb
