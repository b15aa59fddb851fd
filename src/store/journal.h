// The rollback journal "database-journal" beside the store file. While a change of the store
// runs, the journal is hot: it holds the store file's length from before the change and the
// old bytes of every block the change overwrites, each written to the journal before the
// block itself is overwritten. A change ends by making the journal cold again; a hot journal
// found at opening is played back (old blocks restored, the file cut to its old length),
// which undoes the change that was in flight when the program stopped. The format is at the
// top of journal.cc.
//
// Records are staged in memory and written in one call just before the store file is first
// written after them, so the descent's reads can be journalled without being read again.
// A failing system call ends the program (after the journal was written and before the store
// is changed, or with the journal still hot, so the next opening undoes the change).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "store/block_size.h"

namespace phonedb {

struct JournalCounts {
  long writes = 0;  // calls that wrote to the journal, invalidations included
  long records = 0;
  long syncs = 0;
};

// What a journal records of the store file it was made for, when the change began: the file
// (device and inode, for whoever reads a journal set aside) and the hash of its directory
// block then (0 for a file still empty), which ties the journal to the store's state.
struct StoreIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t directoryHash = 0;
};

class Journal {
 public:
  static constexpr int kHeaderSize = 64;
  // The header of journals written before the identity was recorded.
  static constexpr int kFirstHeaderSize = 32;
  static constexpr int kRecordSize = 1040;

  // One journalled block: its number and its bytes from before the change.
  struct Record {
    int64_t block = 0;
    std::array<unsigned char, kBlockSize> bytes{};
  };

  // A hot journal as read: the records of its sound prefix (up to the first record that is
  // torn, or of another change) in journal order. A journal of the first format has no
  // identity.
  struct HotJournal {
    bool hasIdentity = false;
    StoreIdentity identity;
    int64_t oldLength = 0;
    std::vector<Record> records;
  };

  Journal() = default;
  ~Journal() { Close(); }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Binds the journal to `path` and opens the file when it exists (it is created by the
  // first change that writes to it). Closes any file bound before. Answers the empty text, or
  // why the journal is refused: a symbolic link, or something else than a plain file, is never
  // written through (nothing is opened then).
  std::string Open(const std::string& path);
  void Close();

  // Whether the file holds a hot journal; if so, fills `hot`.
  bool ReadHot(HotJournal& hot);
  // Renames the journal file out of the way, to "<path>.not-played" (or ".not-played.2",
  // ... when that is taken), and answers the new name's last part. The journal is closed.
  std::string SetAside();

  // Starts a change of the store file `identity` names, `oldLength` bytes long. With `hotNow`
  // the header is written at once; otherwise with the first records (a change that writes
  // nothing leaves the journal untouched).
  void Begin(int64_t oldLength, const StoreIdentity& identity, bool hotNow);
  bool Active() const { return active_; }
  // Whether the header of this change is in the file.
  bool Hot() const { return hot_; }
  int64_t OldLength() const { return oldLength_; }
  // Whether the change still has to journal `block` before overwriting it: blocks at or past
  // the old length and blocks already staged need nothing.
  bool Needs(int block) const;
  // Stages the old bytes of `block` (Needs(block) must hold).
  void Stage(int block, const unsigned char* bytes);
  bool HasStaged() const { return staged_ > 0; }
  // Whether `block`'s old bytes are staged and not yet in the file: the block may not reach
  // the store file before the next Flush.
  bool Pending(int block) const;
  // Writes the header (if not yet written) and the staged records in one call, reserving the
  // journal's space first; with `sync` then flushes the journal to the device, and the folder
  // too when this created the file.
  void Flush(bool sync);
  // Ends the change: when the journal was made hot, its header is invalidated (one small
  // write), with `sync` flushed to the device, so that a power cut after the change was
  // confirmed cannot find it hot and undo it. The records stay in the file and are recognised
  // as stale by their change number.
  void Finish(bool sync);
  // Makes a hot journal cold: after its playback, or at the end of the change that follows a
  // playback kept hot. With `sync` the write is flushed to the device.
  void Invalidate(bool sync);

  const JournalCounts& Counts() const { return counts_; }

 private:
  void OpenFile(bool create);
  void WriteAll(const unsigned char* bytes, size_t length, int64_t offset);
  void Reserve(int64_t length);
  void PutHeader(unsigned char* at) const;

  std::string path_;
  int fd_ = -1;
  int64_t fileLength_ = 0;
  uint32_t changeNumber_ = 0;
  bool active_ = false;
  bool hot_ = false;
  int64_t oldLength_ = 0;
  StoreIdentity identity_;
  int64_t oldBlocks_ = 0;
  // By block inside the old length: whether this change has journalled it (written or
  // staged), and whether it is staged only; the blocks staged since the last Flush; and the
  // staged records' bytes, laid out as they go into the file (the header first when it is
  // still to be written).
  std::vector<bool> journalled_;
  std::vector<bool> pendingBlocks_;
  std::vector<int> stagedBlocks_;
  std::vector<unsigned char> pending_;
  int written_ = 0;  // records of this change already in the file
  int staged_ = 0;
  JournalCounts counts_;
};

// The checksum of journal headers and records: see journal.cc.
uint64_t JournalChecksum(const unsigned char* bytes, size_t length);

}  // namespace phonedb
