// The store file as a sequence of 1024-byte records, reached with plain POSIX calls. A record
// written with WriteRecord is handed to the operating system at once; one held with HoldRecord
// stays in memory, with its newest bytes, until WriteHeld writes every held record (a run of
// consecutive records with one call), and every read answers the held bytes meanwhile. The
// file is held under an exclusive advisory lock from opening to closing, so a second program
// cannot open the same store while this one has it. A failing system call ends the program.
//
// Records are read from a read-only shared mapping of the file (mmap) rather than with one
// pread each. Linux keeps one page cache for both, so a record written with pwrite reads back
// through the mapping at once; nothing is cached here beyond what the file itself holds. The
// mapping covers the file's length when it was made. A record the mapping holds whole is
// copied from it; a record the file holds only in part, or one past the mapped length, is read
// with pread, so every read answers exactly as pread would. The file grown by this program is
// mapped again, at its new length, on the first read past the old one (the mapping grows in
// place, keeping the pages already reached). The mapping spans the space reserved ahead of the
// file's end too, so that the file grown into it by this program reads through the same
// mapping without a new one; a cut first takes the pages past the new length
// out of the mapping (or drops it) and maps the file again at its new length, and a reopening maps
// the file the new descriptor reaches. When the file cannot be mapped, every read is a pread.
//
// The lock is what makes the mapping safe: a program that cuts the file while this one holds
// it (ignoring the advisory lock) makes a later read of a vanished page raise SIGBUS, where
// pread would have read short. That is a misuse of the store file, as writing into it is.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/block_size.h"
#include "store/held_records.h"

namespace phonedb {

// How many records were moved and how often the file was opened, for tests and benchmarks.
// `reads` counts every ReadRecord, whether copied from the mapping or not; `preads` the
// records read with a system call instead (by ReadRecord or Inspect); `holds` every
// HoldRecord; `writes` the system calls that wrote records (one for each WriteRecord, one for
// each run WriteHeld writes) and `written` the records they wrote; `maps` the mappings made
// or grown (each an fstat and an mmap or mremap).
struct StoreFileCounts {
  long reads = 0;
  long preads = 0;
  long holds = 0;
  long writes = 0;
  long written = 0;
  long opens = 0;
  long syncs = 0;
  long maps = 0;
};

// Which file a descriptor reaches: its device and inode numbers.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Which lock Open takes: exclusive for a program that changes the file, shared for one that
// only reads it (any number of readers together, none beside a changer). A shared open is
// read-only: a write through it fails and ends the program.
enum class StoreLock { kExclusive, kShared };

class StoreFile {
 public:
  StoreFile() = default;
  ~StoreFile() { Close(); }
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // Opens `path` for reading and writing, creating it (empty) when absent, and takes the
  // exclusive lock; with StoreLock::kShared opens an existing file for reading only under the
  // shared lock. Answers false, with nothing opened or changed, when another program holds a
  // lock that conflicts. Any other failure ends the program.
  bool Open(const std::string& path, StoreLock lock = StoreLock::kExclusive);
  // Whether the last Open created the file.
  bool Created() const { return created_; }
  // Closes the data descriptor and opens the file again; the lock is held throughout. The
  // mapping is then made again from the new descriptor (grown in place when it reaches the
  // same file).
  void Reopen();
  // Puts the file at `newPath` (beside this one) in this file's place and goes on with it as
  // the open file: takes the new file's lock, renames it over this file's path, flushes the
  // folder when `sync`, then closes the old file's descriptors (giving up the old lock). A
  // program opening the store meanwhile finds the one or the other locked throughout. Must be
  // open under the exclusive lock.
  void ReplaceWith(const std::string& newPath, bool sync);
  // Closes the file and releases the lock; nothing happens when it is not open.
  void Close();
  bool IsOpen() const { return lockFd_ >= 0; }

  // The device and inode of the open file.
  FileIdentity Identity() const;
  // The file's length in bytes (kept up by the writes, reservations and cuts below).
  int64_t Length() const { return length_; }
  // Reserves the space for a file of `length` bytes (posix_fallocate), so that writes below
  // it cannot fail for want of space; the file is at least that long afterwards. Inside the
  // space ReserveAhead has reserved since the file was opened, only the length is set
  // (ftruncate). A full disk or a file-size limit ends the program before anything is written.
  void Reserve(int64_t length);
  // Reserves the space for a file of `length` bytes without changing the file's length
  // (fallocate with FALLOC_FL_KEEP_SIZE), so that a full disk is found before a change writes
  // anything; a file system that cannot reserve so is left to the Reserve that follows. Asks
  // for the space of `ahead` bytes when the disk has it (so that the next growths find their
  // space taken and ask for none), else for that of `length`; nothing when that is reserved
  // already. A full disk ends the program with nothing written.
  void ReserveAhead(int64_t length, int64_t ahead);
  // Cuts the file to `length` bytes; records held past it are held no longer. The mapping is
  // cut to the new length (or dropped) before the cut and made again at the new length after
  // it, so that no read touches a page the cut took away.
  void Truncate(int64_t length);
  // Flushes the file's data to the device (fdatasync).
  void Sync();

  // The record buffer: one file record, filled by ReadRecord and written by WriteRecord.
  std::array<unsigned char, kBlockSize>& Buffer() { return buffer_; }

  // Reads record `index` (0 for the first) into the record buffer and answers how many of
  // its bytes the file holds (0 to 1024); the bytes the file does not hold read as zero.
  int ReadRecord(int64_t index);
  // Writes the record buffer as record `index`; writing past the end extends the file. A
  // record held before is written so and held no longer.
  void WriteRecord(int64_t index);
  // Keeps the record buffer as record `index`'s newest bytes, to be written by WriteHeld (or
  // WriteHeldRecords); until then every read of the record answers them and the file keeps
  // its old bytes. A record the file does not hold whole is written at once instead, so that
  // the file's length is always its own. Nothing is held across Open, Close or ReplaceWith.
  void HoldRecord(int64_t index);
  // Writes every held record, in ascending order, a run of consecutive records with one call,
  // and holds none afterwards.
  void WriteHeld();
  // Writes those of `indices` that are held, each with a call of its own, and holds them no
  // longer; the other held records stay held.
  void WriteHeldRecords(const std::vector<int64_t>& indices);
  // Forgets every held record unwritten: the file reads as it holds its bytes.
  void DropHeld() { held_.Clear(); }
  size_t HeldCount() const { return held_.Size(); }
  // Reads record `index` into `bytes` without touching the record buffer; answers the
  // number of bytes the file holds, the rest zero (a held record: its held bytes, all 1024).
  int Inspect(int64_t index, std::array<unsigned char, kBlockSize>& bytes) const;
  // Record `index` where it can be read in place, without a copy: the overlay's old bytes of
  // the block, its held bytes, or the mapping; nullptr when only Inspect can answer (a record the
  // file holds only in part, one past the mapping or the length, no mapping). The bytes are those
  // Inspect would give. Valid until the file is next written, cut, grown, laid over or
  // reopened.
  const unsigned char* View(int64_t index) const;

  // For a reader that meets a change a stopped program left unfinished: from here on the
  // file reads as it was before that change, `length` bytes long, with the old bytes of the
  // blocks the change overwrote (by block number) in place of what the file holds.
  void LayOver(int64_t length, std::map<int64_t, std::array<unsigned char, kBlockSize>> blocks);
  bool LaidOver() const { return laidOver_; }
  // Takes the overlay away again: the file reads as it holds its bytes, at its own length.
  void LiftOverlay();

  const StoreFileCounts& Counts() const { return counts_; }

 private:
  int ReadAt(int64_t index, unsigned char* bytes) const;
  int ReadFromFile(int64_t index, unsigned char* bytes) const;
  // Copies record `index` from the mapping when the mapping holds it whole, mapping the file
  // again first when it has grown past the mapped length; false (nothing copied) otherwise.
  bool CopyFromMap(int64_t index, unsigned char* bytes) const;
  // Where the mapping holds record `index` whole, mapping again as CopyFromMap does; nullptr
  // when it does not.
  const unsigned char* MapView(int64_t index) const;
  // Maps the data descriptor's file at its current length (fstat), growing the mapping in
  // place when it is of the same file; no mapping when the file is empty or mmap fails.
  void Map() const;
  void Unmap() const;
  // After a call that made the file at least `length` bytes long: the mapping reads as far
  // as it spans of that.
  void FileReaches(int64_t length) const;
  // fallocate(FALLOC_FL_KEEP_SIZE) of the bytes from `from` to `to`; true when reserved (or
  // when the file system cannot reserve so), false with errno when the call failed.
  bool ReserveKeepingSize(int64_t from, int64_t to);
  void OpenData();
  void ReadLength();
  // Writes the records from `first` on, one after another, with one call.
  void WriteRun(int64_t first, const std::vector<const unsigned char*>& records);

  std::string path_;
  int openFlags_ = 0;
  int lockFd_ = -1;
  int dataFd_ = -1;
  int64_t length_ = 0;
  // How far the space ReserveAhead took since the file was opened reaches (0: none known).
  int64_t reservedTo_ = 0;
  bool created_ = false;
  bool laidOver_ = false;
  std::map<int64_t, std::array<unsigned char, kBlockSize>> overlay_;
  HeldRecords held_;
  std::array<unsigned char, kBlockSize> buffer_{};
  // The mapping is made lazily by the reads, which are const, as is what they count.
  // mapLength_ is how much of the mapping the file holds (and reads may use), mapSpan_ how
  // long the mapping is.
  mutable const unsigned char* map_ = nullptr;
  mutable int64_t mapLength_ = 0;
  mutable int64_t mapSpan_ = 0;
  mutable dev_t mapDevice_ = 0;
  mutable ino_t mapInode_ = 0;
  // length_ when a mapping was last made or tried: a mapping is not tried again until the
  // file has changed its length since.
  mutable int64_t mapTriedAt_ = -1;
  mutable StoreFileCounts counts_;
};

}  // namespace phonedb
