// The keyed record store behind the file "database": fixed-length records under fixed-length
// keys in up to 20 tables, each a B+-tree of 1024-byte blocks. Nothing is cached between
// changes: each operation reads the blocks it needs from the file (or, inside a change, the
// blocks the change has written) and every block a change writes is in the file when the
// change ends. Records travel through the record area of the working memory:
// a caller puts a record there before WriteRecord and takes it from there after a read, or
// passes the bytes themselves (ReadRecordInto, ReadNextRecordInto, WriteRecordFrom).
//
// This header is the store's call interface; the block-level operations below it are for the
// store itself, its checker and its tests (record_store_internals.h).
//
// Every change of the file is atomic against a stop of the program: a rollback journal,
// "database-journal" beside the store, holds the old bytes of the blocks a change overwrites
// while it runs, and OpenStore plays a journal left hot back before anything else. Each
// WriteRecord, PurgeRecord and DefineTable (and the creation of a new file) is a change of
// its own, unless the caller has opened one with BeginChange that spans several of them.
//
// Inside a change the blocks it writes are held in memory, each once with its newest bytes,
// and written to the file when the change ends (or, past a quarter of a megabyte of them, as
// it goes), consecutive blocks with one call, after the journal holds their old bytes: a block
// the change rewrites many times (the directory, an index node, the free blocks the file grew
// by) reaches the file once. Two things are written when an operation returns, so that after
// a stop the files show every entry the change touched (ChangedKeys): the journal records of
// the blocks it rewrote, and each leaf that gained entries (a new one, or entries moved into
// it), in the store file.
//
//
// Statuses (store_status.h): kOk; a refusal (kNotFound: key absent, no greater key, table
// missing, definition or block size refused; kTooDeep and kStoreFull: a write the tree or the
// file cannot take); kDamaged: an impossible table number or a damaged file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "store/block_size.h"
#include "store/descent_path.h"
#include "store/journal.h"
#include "store/key_order.h"
#include "store/store_diagnostics.h"
#include "store/store_file.h"
#include "store/store_memory.h"
#include "store/store_status.h"

namespace phonedb {

// One slot of the table directory. For tables (slots 1 to 20): the root block (0 = table not
// defined), the key and record lengths and the height (the root's level, 0 = the root is a
// leaf). Slot 0 is the store's own: keyLength holds the head of the free-block list and
// recordLength the block size.
struct TableSlot {
  int root = 0;
  int keyLength = 0;
  int recordLength = 0;
  int height = 0;
};

// The sizes of the selected table that every tree operation works with.
struct TableContext {
  int keyLength = 0;
  int recordLength = 0;
  int leafEntrySize = 0;
  int indexEntrySize = 0;
  int height = 0;
  int root = 0;
  int leafCapacity = 0;
  int indexCapacity = 0;
};

class RecordStore {
 public:
  static constexpr int kRecordAreaAddress = StoreMemory::kRecordArea;
  static constexpr int kTableLimit = 20;
  static constexpr int kNodeHeaderSize = 2;
  // Block numbers are 16-bit: data blocks run from 1 to this.
  static constexpr int kHighestBlock = 32767;

  // `directory` holds the store file; the program passes ".". Diagnostic lines go to
  // `diagnostics` (standard error unless the program gives its own).
  explicit RecordStore(std::string directory,
                       StoreDiagnostics& diagnostics = StandardErrorDiagnostics());
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // ---- The call interface -------------------------------------------------------------

  // Opens "database" in the directory, creating it when absent. 0; 1 when the stored block
  // size is neither 1024 nor 0 (after the "wrong blocksize" diagnostic line), or
  // when another program has the file open (nothing is touched then). With StoreLock::kShared
  // the file is opened for reading only, beside other readers: it must exist and not be
  // empty, and nothing may be written through the store until it is opened again.
  [[nodiscard]] StoreStatus OpenStore(StoreLock lock = StoreLock::kExclusive);
  // 0 when the table has a root, 1 when not (or the number is outside 1 to 20).
  [[nodiscard]] StoreStatus TableDefined(int tableNumber);
  // Creates the table with an empty root leaf. 1, with nothing changed, for a number outside
  // 1 to 20, negative lengths, both lengths 0, a leaf entry that does not fit a block, or a
  // key length at which an index node cannot hold two entries; 1 as well when the file has
  // no block left, -1 when its free-block list is damaged.
  [[nodiscard]] StoreStatus DefineTable(int tableNumber, int keyLength, int recordLength);
  // 0 with the record in the record area when an entry has exactly this key; 1 when none
  // does (record area unchanged); -1 for a table number outside 1 to 20, a table not
  // defined or a damaged tree.
  [[nodiscard]] StoreStatus ReadRecord(int tableNumber, const std::string& key);
  // 0 when an entry has a greater key: the record of the smallest such key is in the record
  // area and `key` is replaced by its key; 1 when none has (record area and key unchanged);
  // -1 as for ReadRecord.
  [[nodiscard]] StoreStatus ReadNextRecord(int tableNumber, std::string& key);
  // Stores the record-length bytes of the record area under `key` (exactly key-length
  // bytes), replacing the entry with that key or inserting a new one. 0; kTooDeep or
  // kStoreFull when the tree or the file cannot take the new entry; -1 for an
  // impossible table number, a table not defined, a key of the wrong length, a damaged tree
  // or a damaged free-block list. Every status but 0 comes before anything is changed.
  [[nodiscard]] StoreStatus WriteRecord(int tableNumber, const std::string& key);
  // Removes the entry with exactly this key. 0; 1 when there is none, the table number is
  // outside 1 to 20 or the table is not defined; -1 for a damaged tree. Nothing is changed
  // unless the status is 0.
  [[nodiscard]] StoreStatus PurgeRecord(int tableNumber, const std::string& key);
  // The same three with the record's bytes passed in and out instead of through the record
  // area (which they still use). ReadRecordInto and ReadNextRecordInto set `record` to the
  // record-length bytes found when the status is kOk and leave it alone otherwise.
  // WriteRecordFrom takes exactly record-length bytes: kDamaged, with nothing changed, for
  // another length.
  [[nodiscard]] StoreStatus ReadRecordInto(int tableNumber, const std::string& key,
                                           std::string& record);
  [[nodiscard]] StoreStatus ReadNextRecordInto(int tableNumber, std::string& key,
                                               std::string& record);
  [[nodiscard]] StoreStatus WriteRecordFrom(int tableNumber, const std::string& key,
                                            const std::string& record);
  // Byte strings in the working memory; an address is an offset into it, the record area
  // starts at kRecordAreaAddress. A range outside the memory ends the program after a
  // diagnostic line (see StoreMemory).
  std::string ExtractString(int address, int length);
  void InsertString(const std::string& text, int address);
  // 0; nothing else happens.
  [[nodiscard]] StoreStatus CloseTable();
  // Closes the store file (and gives up its lock), ending a change still open as
  // CommitChange does.
  void CloseFile();
  // Why the last OpenStore or DefineTable did not answer 0, in words for the user ("in use
  // by another phonedb, which holds its lock"); empty after they succeed.
  const std::string& OpenProblem() const { return openProblem_; }

  // ---- Replacing the whole file ----------------------------------------------------------

  // Where a new store file for this directory is built before it replaces "database"
  // (PackedBuild); a file left there by a stopped program is never the store.
  std::string BuildPath() const { return directory_ + "/database-packed"; }
  // Makes the finished store file at BuildPath() the store: renamed over "database" under the
  // exclusive lock (flushed as SyncChanges asks), then read as a fresh opening would (its
  // directory and free-block list), while the lock is held throughout. 0; -1 with nothing
  // done when the store is not open for writing or a change is open.
  [[nodiscard]] StoreStatus TakeBuiltFile();

  // ---- Changes that span several operations -------------------------------------------

  // Begins a change that ends with CommitChange: the journal goes hot with the change's first
  // write to the store, so a stop of the program before CommitChange undoes every store write
  // of the change at the next opening, and that opening's RecoveredAtOpen() tells the caller
  // so (it changes files of its own, such as an index, inside the change, after the store). A
  // change that writes nothing leaves the journal cold. The operations in between join the
  // change instead of making their own; so does a BeginChange inside it, whose CommitChange
  // then ends nothing (many entry changes can so be made one). kOk; kDamaged when the store is
  // not open.
  [[nodiscard]] StoreStatus BeginChange();
  // Ends the change BeginChange began: every block it wrote stays. In the build that flushes,
  // the store file is flushed to the device first and the journal's cold mark after. kOk;
  // kDamaged when no change was begun.
  [[nodiscard]] StoreStatus CommitChange();
  bool ChangeOpen() const { return explicitChange_; }
  // After each operation inside a change, the files show every entry the change has touched
  // (the journal's records of the blocks it rewrote, and each leaf that gained entries), so
  // that a caller may change files of its own then, for the opening after a stop to bring in
  // step (ChangedKeys). A caller that changes none of its files until the end of many
  // operations may ask for everything to stay held until then instead: HoldUntilSettled, and
  // SettleChange before it touches its files, which writes what is held (the journal's records
  // first) and ends the holding. Both kOk; kDamaged when no change was begun.
  [[nodiscard]] StoreStatus HoldUntilSettled();
  [[nodiscard]] StoreStatus SettleChange();
  // Undoes the change BeginChange began, as an opening after a stop would: the blocks it
  // overwrote get their old bytes back, the file its old length, the journal goes cold, and
  // the store reads as before the change. For a job that finds midway that the change cannot
  // be made this way and makes it another (a stop during the undoing leaves the journal hot,
  // and the next opening undoes the same change). kOk; kDamaged when no change was begun or
  // one begun inside it is still open.
  [[nodiscard]] StoreStatus UndoChange();
  // Whether the last OpenStore found a hot journal and played it back: the change that was
  // in flight when the program stopped was undone, and files kept in step with the store
  // must be brought back in step with it.
  bool RecoveredAtOpen() const { return recoveredAtOpen_; }
  // Whether the last OpenStore (StoreLock::kShared) met a change a stopped program left
  // unfinished: the store then reads as it was before that change (the journal's old blocks
  // laid over the file in memory), the change left for the next writer to undo.
  bool ReadsAsBeforeChange() const { return readsAsBeforeChange_; }
  // The store file's bytes as this store reads them: for a reader that met an unfinished
  // change, as they were before it.
  std::string FileBytes() const;
  // With true, an OpenStore that plays a journal back leaves it hot (playing it again writes
  // the same old bytes, so it is harmless), for a caller that brings its own files back in
  // step inside the next change: that change's journal header replaces the played one, so a
  // stop before the change commits has the next opening recover (and tell) again. Until then
  // every opening plays the journal again and readers read the store as it was before it.
  void KeepPlayedJournalHot(bool keep) { keepPlayedJournalHot_ = keep; }
  // With true, an OpenStore for writing that finds a hot journal does not play it back yet:
  // the store reads as it was before the stopped change (the journal's old blocks laid over
  // the file, as for a reader), RecoveredAtOpen() tells, and nothing is written until
  // PlayBackDeferred. For a caller that first brings its own files in step with the store as
  // it was before the change: the store is untouched until they are, so a stop at any moment
  // leaves the next opening the same change to undo (or, once the playback began, the files
  // already in step and the rest of the same playback).
  void DeferPlayback(bool defer) { deferPlayback_ = defer; }
  bool PlaybackDeferred() const { return playbackDeferred_; }
  // While the playback is deferred: every key that a block the stopped change wrote held,
  // before the change (the journal's old bytes) or when it stopped (the file's bytes of the
  // journalled blocks and of those past the old length), each such block read as a leaf of
  // table `tableNumber` (when it reads as one: a count within the leaf capacity, keys
  // ascending), sorted, each once. Every entry whose record the change replaced, added or
  // purged is among them; other keys may be too. False (`keys` empty) when that cannot be
  // told: the playback is not deferred, the table is not defined before the change, or the
  // file shows nothing of the change (every journalled block holds its old bytes, nothing lies
  // past the old length: the change was stopped before it wrote, or the journal was played
  // back already and what the change wrote is gone).
  bool ChangedKeys(int tableNumber, std::vector<std::string>& keys) const;
  // Plays the deferred journal back and reads the store afresh, as OpenStore then would have
  // (an empty store gets its directory); nothing happens when no playback is deferred.
  [[nodiscard]] StoreStatus PlayBackDeferred();
  // Whether each change flushes the journal (before the store is first written), the store
  // file (before the journal is made cold) and the journal's cold mark to the device with
  // fdatasync, and the folder after it created the store or the journal, so a change survives
  // a power cut whole or not at all. The build's default is kFlushByDefault (on unless built
  // with PHONEDB_SYNC=OFF); tests and benchmarks set it.
  void SyncChanges(bool sync) { syncChanges_ = sync; }
  bool SyncsChanges() const { return syncChanges_; }
  // For benchmarks only: with false, changes are not journalled (a stop can then leave the
  // file damaged), to measure what the journal costs.
  void JournalChanges(bool journal) { journalChanges_ = journal; }
  const JournalCounts& JournalFileCounts() const { return journal_.Counts(); }

  // The layout of table `tableNumber` (1 to 20) as the directory holds it: root block (0 when
  // the table is not defined), key and record lengths, height; all 0 for another number.
  TableSlot DescribeTable(int tableNumber) const;
  // Blocks in the file as the store counts them (a partial last block counts).
  int64_t BlockCount() const { return blockCount_; }
  const StoreFileCounts& FileCounts() const { return file_.Counts(); }

 private:
  friend class StoreInternals;

  // ---- Lower operations: the tree operations', and StoreInternals' for the checker and tests

  // Reads block `block` through the I/O area into the 1024 bytes at `address` and answers
  // its entry count (the int16 at its offset 0). BlockHeldWhole() then tells whether the
  // file held the whole block; the bytes it does not hold read as zero.
  int ReadBlock(int block, int address);
  bool BlockHeldWhole() const { return lastBlockHeld_ == kBlockSize; }
  // Writes the 1024 bytes at `address` through the I/O area as block `block`.
  void WriteBlock(int block, int address);
  void LoadDirectory();
  void SaveDirectory();
  // Takes a block from the free-block list, or from ExtendFile when the list is empty.
  // 0 with the block; kStoreFull with block 0 when no block is left below
  // kHighestBlock + 1; -1 with block 0 when the free-block list is damaged.
  [[nodiscard]] StoreStatus AllocateBlock(int& block);
  // Puts `block` at the head of the free-block list (writing the link into it) and saves
  // the directory; 0. 1 with nothing written for a block outside 1 to kHighestBlock.
  [[nodiscard]] StoreStatus FreeBlock(int block);
  // Grows the file by up to 16 blocks: answers the first new block (not written) and puts
  // the others on the free-block list; closes and reopens the file. 0; kStoreFull with
  // block 0 when the file already reaches kHighestBlock. Near the limit it frees only the
  // blocks up to kHighestBlock.
  [[nodiscard]] StoreStatus ExtendFile(int& block);
  // Fills the table context from the slot. 1 for a number outside 1 to 20 or a table never
  // defined (both lengths 0); -1 for lengths no sound file holds.
  [[nodiscard]] StoreStatus SelectTable(int tableNumber);
  // Descends the selected table from its root to the leaf for `key`; searchMode 0 stops each
  // node's scan at the first key equal or greater, 1 at the first key greater. 0 when the
  // leaf holds the key sought (mode 0) or a greater one (mode 1), 1 when not, -1 when the
  // descent meets a damaged tree (then nothing further is read).
  [[nodiscard]] StoreStatus SearchKey(const std::string& key, int searchMode);
  // Writes the node at path index `pathIndex` (its count first) from its buffer.
  void WriteNode(int pathIndex);
  // Copies the record of the leaf entry the descent found into the record area; answers
  // its key.
  std::string CopyRecordOut();

  // The node-area (even index) or partner-area (odd index) address of a path index.
  static int BufferAddress(int pathIndex) { return ((pathIndex % 2) + 3) * kBlockSize; }

  // Reads block `block` into `bytes` without touching the working memory; answers how many
  // of its bytes the file holds.
  int InspectBlock(int block, std::array<unsigned char, kBlockSize>& bytes) const;
  // Block `block` to be read in place, as InspectBlock would read it whole (StoreFile::View);
  // nullptr when only InspectBlock can answer. Valid until the store next changes.
  const unsigned char* ViewBlock(int block) const;

  const DescentPath& Path() const { return path_; }
  const TableContext& Context() const { return context_; }
  const TableSlot& Slot(int slotNumber) const { return slots_[static_cast<size_t>(slotNumber)]; }
  int FreeListHead() const { return slots_[0].keyLength; }
  // When set, the number of every block written (WriteBlock: to the file, or held for it) is
  // appended to `log`, in the order the operations write them.
  void TraceWrites(std::vector<int>* log) { writeLog_ = log; }

  [[nodiscard]] StoreStatus DefineTableInChange(int tableNumber, int keyLength, int recordLength);

  // ---- The descent (descent.cc) ----
  int Capacity(int level) const;
  int EntrySize(int level) const;
  // Whether `block` is the path node of a level from `fromLevel` up to the root.
  bool OnPath(int block, int fromLevel) const;
  // Whether the node block `node` (1024 bytes) at `level` is one a sound tree holds: a
  // count within its capacity and above 0 (only a root leaf is empty), ascending keys, and,
  // when `range` is given, keys inside it.
  bool NodeSound(const unsigned char* node, int level, const KeyRange* range) const;
  // Reads path node `pathIndex` (a node at `level`) from its recorded block into its buffer
  // and records its count; false when the block is not whole in the file or not NodeSound.
  bool ReadPathNode(int pathIndex, int level, const KeyRange* range);
  // At path node 2 level, whose scan leads to entry p: records the key range of the child
  // of entry p, and when rangeNeighbours_ is set those of its neighbours.
  void RecordChildRanges(int level, int p);
  // Reads a path node again that this operation has not written; ends the program when the
  // file no longer holds what the descent read (another program wrote to it).
  void ReloadPathNode(int pathIndex, int level);
  // Finds where the scan of path node `pathIndex` stops for `key` and records key(pathIndex).
  int ScanNode(const std::string& key, int searchMode, int pathIndex, int entrySize);
  // The key of the last entry of path node `pathIndex`.
  std::string LastKey(int pathIndex, int entrySize) const;

  // ---- Insertion (insertion.cc) ----
  // Before a new entry goes in: 0 when the tree and the file can take it, with `growth` the
  // blocks the file must grow by; else the status of the refusal (-1 for a damaged free-block
  // list, or one that would hand out a block on the path).
  [[nodiscard]] StoreStatus CheckRoomForWrite(int64_t& growth);
  // How many of the `needed` blocks the free-block list will give (the rest come from
  // growing the file); -1 when it would give one on the path or lead out of the file.
  int64_t UsableFreeBlocks(int64_t needed) const;
  [[nodiscard]] StoreStatus WriteRecordInChange(int tableNumber, const std::string& key);
  int PlaceEntry(const std::string& key, bool found);
  // Writes the changed nodes level by level from `level` up, fixing the parents' entries and
  // splitting full ones; `nodes` is 1, or 2 after a split.
  void PropagateUp(int level, int nodes);
  void MakeNewRoot(int level);
  // A block for a split or a new root.
  int TakeBlock();

  // ---- Deletion (deletion.cc) ----
  [[nodiscard]] StoreStatus PurgeRecordInChange(int tableNumber, const std::string& key);
  [[nodiscard]] StoreStatus CheckPurgePath() const;
  // -1 when a neighbour that the rebalancing of this purge will read is not a node a sound
  // tree holds; 0 otherwise. Reads the file without touching the working memory, and holds
  // the neighbours' bytes for the journal.
  [[nodiscard]] StoreStatus CheckPurgeNeighbours();
  void RemoveEntry(int pathIndex, int entry, int entrySize);
  // The passes of a purge; each leaves `level` at the level where the next one starts.
  void FreeEmptiedNodes(int& level);
  // Puts a block the purge took out of the tree on the free-block list.
  void FreeTreeBlock(int block);
  void Rebalance(int& level);
  bool ReadNeighbour(int level);
  void MergeNodes(int& level, int left, int right);
  void ShareEntries(int& level, int left, int right);
  void CarryHighKeysUp(int level);

  // ---- The store file (record_store.cc) ----
  // Opens a change of its own for one operation unless the caller has one open; answers
  // whether it did, for EndOwnChange, which then commits it.
  bool BeginOwnChange();
  void EndOwnChange(bool began);
  // The end of a WriteRecord or PurgeRecord: commits the change BeginOwnChange began, or
  // inside a caller's change settles the operation (SettleOperation) unless the caller holds
  // everything until it settles the change.
  void EndOperation(bool began);
  void CommitOpenChange();
  // Writes every held block to the file, the journal's staged records first.
  void WriteHeldBlocks();
  // Leaves the file, after an operation inside a caller's change, showing every entry the
  // change touched, for the opening after a stop (ChangedKeys): the old bytes of each block
  // the operation rewrote are in the journal's file, and the leaves that gained entries
  // (gainedLeaves_) in the store file.
  void SettleOperation();
  // Before the store file is written or grown inside a change: journals `block`'s old bytes
  // (block -1: none) and writes the journal's staged records and its header.
  void JournalBeforeChange(int block);
  // Stages the old bytes of `block`, read by this change but not yet written, for the
  // journal, so that they go in with the next journal write instead of costing one of
  // their own.
  void HoldForJournal(int block, const unsigned char* bytes);
  void HoldPathNode(int pathIndex) {
    HoldForJournal(path_.block[static_cast<size_t>(pathIndex)],
                   memory_.Data() + BufferAddress(pathIndex));
  }
  // The same for the directory block, from the copy kept of it.
  void HoldDirectoryForJournal() { HoldForJournal(0, directoryBytes_.data()); }
  // Reserves the space of `blocks` blocks more than the file's length, as ExtendFile will
  // take them (16 at a time, up to kHighestBlock).
  void ReserveGrowth(int64_t blocks);
  // Undoes the change the hot journal describes: its blocks written back, the file cut to
  // its old length.
  void PlayBackJournal(const Journal::HotJournal& hot);
  // Writes the journal's old blocks back and cuts the file to its old length.
  void RestoreJournalled(const Journal::HotJournal& hot);
  // For a reader: lays the hot journal's old blocks over the file (see ReadsAsBeforeChange).
  void LayOverHotJournal(const Journal::HotJournal& hot);
  // For DeferPlayback: keeps both versions of the blocks the hot journal covers (for
  // ChangedKeys) and lays the journal over the file.
  void DeferHotJournal(const Journal::HotJournal& hot);
  // OpenStore's reading of the opened file: block count, directory, block size, the checks of
  // an opening, the free list; with kShared nothing is written (an empty file stays empty).
  [[nodiscard]] StoreStatus ReadOpenedFile(StoreLock lock);
  // Why the hot journal does not belong to the store file: its old length or a block number
  // no change of this file can have left, another directory block; empty when
  // it belongs.
  std::string JournalMismatch(const Journal::HotJournal& hot) const;
  // Sets a journal that does not belong aside (a writer) and refuses the opening.
  [[nodiscard]] StoreStatus RefuseForeignJournal(const std::string& why, StoreLock lock);
  // What the journal of a change beginning now records of the store file.
  StoreIdentity ChangeIdentity() const;
  // ---- Opening checks (opening_checks.cc) ----
  // Why the file just opened (its directory loaded) is not a store to use: a length that is
  // not a whole number of blocks, no table where the file is more than a new directory, a slot
  // with lengths but no root, a root or an index child past the file's end. Empty when none.
  std::string DamageAtOpening() const;
  // The first index entry of the table's tree that names a block past the file's end, in
  // words; empty when there is none.
  std::string IndexChildPastTheEnd(const TableSlot& slot) const;
  void CountFreeBlocks();
  // Sets the selected table's height and saves the directory.
  void SetHeight(int height);

  StoreDiagnostics& diagnostics_;
  std::string directory_;
  StoreMemory memory_;
  StoreFile file_;
  std::array<TableSlot, kTableLimit + 1> slots_{};
  int64_t blockCount_ = 0;
  int lastBlockHeld_ = 0;
  int tableNumber_ = 0;
  TableContext context_;
  DescentPath path_;
  // By level: the key ranges the parents give the path nodes and (for a purge, which sets
  // rangeNeighbours_) their left and right neighbours.
  std::array<KeyRange, DescentPath::kLevelCount> ranges_;
  std::array<KeyRange, DescentPath::kLevelCount> leftRanges_;
  std::array<KeyRange, DescentPath::kLevelCount> rightRanges_;
  bool rangeNeighbours_ = false;
  // The free-block list as walked at opening and kept up since: its length, and whether it
  // was found sound (every link inside the file, no block twice).
  int64_t freeCount_ = 0;
  bool freeListSound_ = true;
  std::vector<int>* writeLog_ = nullptr;
  // Whether the leaf at path index 0 or 1 gained entries in this operation, until WriteNode
  // writes it and adds its block to gainedLeaves_, the leaves EndOperation writes.
  std::array<bool, 2> leafGains_{};
  std::vector<int64_t> gainedLeaves_;
  // Whether the operation held a block whose journal record is staged, not yet written.
  bool journalPending_ = false;
  bool holdUntilSettled_ = false;  // the open change's operations leave everything held
  std::string openProblem_;
  Journal journal_;
  FileIdentity fileIdentity_;
  bool explicitChange_ = false;
  bool recoveredAtOpen_ = false;
  bool keepPlayedJournalHot_ = false;
  bool playedJournalHot_ = false;  // a journal played at opening was left hot
  bool readsAsBeforeChange_ = false;
  bool deferPlayback_ = false;
  bool playbackDeferred_ = false;
  // While the playback is deferred: the old and the stopped change's bytes of its blocks.
  std::vector<std::array<unsigned char, kBlockSize>> changedVersions_;
  // Whether the file still shows any of the change: a journalled block that differs from its
  // old bytes, or blocks past the old length.
  bool changeVisible_ = false;
  int changeDepth_ = 0;  // BeginChange calls inside the open change
  bool syncChanges_;
  bool openExclusive_ = false;
  bool journalChanges_ = true;
  bool storeChanged_ = false;  // the open change has written or grown the store file
  // The directory block's bytes as last read or written: the journal's copy of its old bytes.
  std::array<unsigned char, kBlockSize> directoryBytes_{};
};

}  // namespace phonedb
