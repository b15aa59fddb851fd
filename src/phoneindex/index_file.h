// One opened phone-number index file: its records, the search by number, and the changes the
// index maintenance makes. The format is described at the top of index_file.cc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/flush.h"
#include "platform/mapped_file.h"

namespace phonedb {

// One 23-byte record: a telephone number and the key of the entry that holds it.
struct IndexRecord {
  std::string number;  // ten bytes, ten ASCII digits in a sound file
  std::string key;     // ten bytes, the entry key

  bool Holds(std::string_view otherNumber, std::string_view otherKey) const {
    return number == otherNumber && key == otherKey;
  }
};

// The index file's bytes read whole for a change of many entries (IndexFile::TakeAll): a file of
// whole records mapped in place (see MappedFile: only while the store's lock holds the
// directory), any other a copy; or bytes given.
class IndexBytes {
 public:
  IndexBytes() = default;
  explicit IndexBytes(std::string held) : held_(std::move(held)) {}
  explicit IndexBytes(MappedFile mapped) : mapped_(std::move(mapped)) {}

  std::string_view View() const { return mapped_.Bytes().empty() ? held_ : mapped_.Bytes(); }

 private:
  MappedFile mapped_;
  std::string held_;
};

// Whether `number` is what a record's number must be: ten ASCII digits "0" to "9".
bool IsIndexNumber(std::string_view number);

// The ten digits of `number` read as a decimal integer; -1 when it is not ten ASCII digits.
int64_t IndexNumberValue(std::string_view number);
// Puts the 23 bytes of the record (number, key) at `out`: `number` (below 10^10) as ten
// digits, `key` cut or blank-filled to ten bytes.
void PutIndexRecord(uint64_t number, std::string_view key, char* out);

// A key as a record holds it: cut or blank-filled to ten bytes (IndexFile::kKeyLength).
void FitIndexKey(std::string& key);
std::string IndexKey(std::string_view key);

// The index file while one operation works on it. Opening creates an absent file empty; closing
// deletes the file when it then holds no records, so an absent file and an empty index are the
// same. Records are numbered from 1. Numbers and keys compare byte by byte.
//
// The look-up by telephone number uses it like this:
//
//   IndexFile file = index.OpenForLookup();
//   if (file.RecordCount() >= 1) {
//     int64_t position = file.FindNumber(number);  // file.Current() is record `position`
//     if (file.Current().number == number) ...     // file.Read(p) to step through the run
//   }
//   file.Close();                                  // or let it go out of scope
//
// An index opened for a change is flushed to the device when it is closed (in the build that
// flushes): what was written in place, a rewrite renamed over it, and its folder after the
// file was created, renamed or removed. An index opened for a look-up only is opened for
// reading and never created.
//
// A failing file-system call ends the program (FatalSystemError).
class IndexFile {
 public:
  static constexpr int kRecordLength = 23;
  static constexpr int kNumberLength = 10;
  static constexpr int kKeyLength = 10;

  // Which use the file is opened for.
  enum class Access { kLookup, kChange };

  // Opens the index at `path`; `temporaryPath` is where a removal builds the new file. With
  // `flush` false a change is not flushed when the file is closed: its caller flushes later.
  IndexFile(std::string path, std::string temporaryPath, Access access = Access::kChange,
            bool flush = kFlushByDefault);
  IndexFile(IndexFile&& other) noexcept;
  IndexFile& operator=(IndexFile&&) = delete;
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;
  // Closes the file when Close has not been called.
  ~IndexFile();

  // N: the file length divided by 23, rounded to the nearest whole number. A last record that
  // the file holds only in part (12 to 22 bytes) counts and reads as if the missing bytes were
  // those of a blank record ("          ", a blank, "          ", CR LF); fewer than 12 bytes
  // after the last whole record are not a record and are ignored. Any change written to the file
  // first makes the file whole that way. Counts and positions are 64-bit: the format sets no
  // limit on the number of records.
  int64_t RecordCount() const { return count_; }

  // Makes record `position` the current record. A position outside 1..N reads as a blank record
  // (ten blanks as number and key).
  void Read(int64_t position);
  const IndexRecord& Current() const { return current_; }

  // Searches for `number` (ten ASCII digits) and answers the position of the record it stops
  // on, which is then the current record. In a sorted file that is a record holding the number
  // when one exists. The probes are fixed: record 1 (answer 1 when the number equals it or is
  // smaller), record N (answer N when equal or larger), then from lo = 1, hi = N with step
  // (N - 1) / 2: while the current record differs from the number and hi > lo, read record
  // lo + step, move lo up to it when the number is larger or hi below it when smaller, and
  // halve the step as (step - 1) / 2 but to no less than 1. The answer is the last record read,
  // also in an unsorted file. Precondition N >= 1; with N = 0 it answers 0 and a blank record.
  int64_t FindNumber(std::string_view number);

  // Closes the file, writing any pending removal, and deletes it when it holds no records.
  // Nothing is done when already closed.
  void Close();

 private:
  friend class PhoneIndex;

  // Puts `record` at `position` (1..N+1); the records from there on move one place up. Done in
  // place with one read of the records that move and one write.
  void Insert(int64_t position, const IndexRecord& record);
  // Takes record `position` (1..N) out. The file is rebuilt under the temporary name and
  // renamed over the index when the file is closed (or before the next insertion), so several
  // removals cost one rewrite; reads in between see the records as they now are.
  void Remove(int64_t position);
  // Makes `records` (sorted as the index must be, numbers of ten digits) the file's content:
  // written under the temporary name and renamed over the index when the file is closed, like a
  // removal, so a stop leaves the old index or the new one, never a mixture.
  void ReplaceAll(const std::vector<IndexRecord>& records);
  // The same for records given as the file's bytes (whole records, sorted, sound).
  void ReplaceBytes(std::string bytes);
  // The same for the bytes of `pieces` one after another, written at once through the
  // temporary name, without being gathered into one buffer. The records are not kept.
  void ReplacePieces(const std::vector<std::string_view>& pieces);
  // Whether the file holds `bytes` from byte `offset` on (a read of that range only).
  bool HoldsAt(int64_t offset, std::string_view bytes) const;
  int64_t FileLength() const { return fileLength_; }
  // Reads the whole file into memory at once; later reads come from memory.
  void LoadAll();
  // The whole file as LoadAll reads it, without keeping it: a file of whole records is mapped,
  // any other read. Later reads read the file again.
  IndexBytes TakeAll();
  // Takes out every record whose key is among `keys` (sorted) and puts each of `records`
  // (ten-digit numbers, keys among `keys`, sorted by number and then key, each once) in after
  // the records of smaller numbers and, among those of its number, before the first of a
  // greater key; the other records stay as they stand. Answers whether that changed the
  // records; if so, they are written when the file is closed, as ReplaceAll writes them.
  bool ReplaceRecordsOfKeys(const std::vector<std::string>& keys,
                            const std::vector<IndexRecord>& records);

  std::string ReadRecords(int64_t first, int64_t last) const;
  void CacheWindowAround(int64_t position);
  void MakeWhole();
  // Writes the records in memory through the temporary file when a removal or a replacement
  // is pending.
  void WriteRewrite();
  // Writes `pieces` under the temporary name, renames that over the index and reopens it.
  void WriteThrough(const std::vector<std::string_view>& pieces);
  void OpenIndex();

  std::string path_;
  std::string temporaryPath_;
  int fd_ = -1;
  int64_t fileLength_ = 0;
  int64_t count_ = 0;
  IndexRecord current_;
  // Records cacheFirst_ .. cacheFirst_ + cacheCount_ - 1 as the file holds them (or, when
  // rewritePending_, as it will once they are written).
  std::string cache_;
  int64_t cacheFirst_ = 1;
  int64_t cacheCount_ = 0;
  bool wholeFileCached_ = false;
  bool rewritePending_ = false;
  bool forChange_ = true;
  bool flush_ = kFlushByDefault;
  bool existedAtOpen_ = false;   // the file was there before this opening
  bool writtenInPlace_ = false;  // bytes were written through fd_ since it was opened
  bool renamed_ = false;         // a rewrite was renamed over the file since this opening
};

}  // namespace phonedb
