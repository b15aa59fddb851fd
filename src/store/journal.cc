// The rollback journal "database-journal".
//
// File format. All integers are unsigned and least significant byte first.
//
// Header, bytes 0 to 63:
//   0   8 bytes   "PHDBJNL1" while the journal is hot; 8 zero bytes once the change ended
//   8   uint32    change number: one more than the change before it in this file
//   12  uint16    block size of the store file: 1024
//   14  uint16    format: 2
//   16  int64     length in bytes of the store file when the change began
//   24  uint64    device number of the store file (recorded for whoever reads a journal set
//                 aside; not compared, since a copy of both files is the same store)
//   32  uint64    inode number of the store file (likewise)
//   40  uint64    checksum of the store's directory block (block 0) when the change began; 0
//                 when the store file was empty
//   48  8 bytes   zero
//   56  uint64    checksum of bytes 0 to 55
//
// Records, back to back from byte 64, 1040 bytes each, one per block the change overwrote
// that lay (wholly or partly) inside the old length:
//   0   uint32    change number, as in the header
//   4   uint32    block number
//   8   1024      the block's bytes before the change (past the old length: zero)
//   1032 uint64   checksum of bytes 0 to 1031
//
// The first format, still read: bytes 0 to 23 as above with format 0 (bytes 12 to 15 the
// uint32 1024), the checksum of bytes 0 to 23 at 24, the records from byte 32. It records no
// store file, so only the checks of its old length and block numbers tie it to the store it
// lies beside.
//
// Checksum of n bytes (n a multiple of 8), in four lanes so that it runs at memory speed:
// lanes a0 to a3 start at 0x9E3779B97F4A7C15 xor n xor lane number; the 8-byte words w(k) of
// the bytes (least significant byte first) go to lane k mod 4 in order, each as
// a = (a xor w) * 0xFF51AFD7ED558CCD (mod 2^64), then a = a xor (a >> 29). The result is h,
// made from h = a0 by the same step with the words a1, a2 and a3 in turn.
//
// The journal is hot when its header holds a magic text and a sound checksum. Playback
// takes the records from byte 32 on up to the first one that is short, has another change
// number or a wrong checksum (the tail a stop tore, or records of an earlier change), writes
// their old bytes back and cuts the store file to the old length. A block is journalled once
// per change, before its first overwrite; blocks at or past the old length are not journalled
// (the cut removes them). The file is not removed after a change and keeps its length, which
// the journal reserves ahead (posix_fallocate) in steps of 16 records: making it cold by
// overwriting the magic text is one small write (measured at about 1.4 µs), where cutting the
// file to length 0 cost about 11 µs and removing it (to create it again at the next change)
// about 29 µs.
#include "store/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/fatal.h"
#include "platform/flush.h"

namespace phonedb {

namespace {

constexpr char kMagic[8] = {'P', 'H', 'D', 'B', 'J', 'N', 'L', '1'};
constexpr uint32_t kFormat = 2;
constexpr int kReserveStep = 16;

void PutU32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutU64(unsigned char* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t U32(const unsigned char* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

uint64_t U64(const unsigned char* at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

}  // namespace

namespace {

uint64_t Mix(uint64_t lane, uint64_t word) {
  lane = (lane ^ word) * 0xFF51AFD7ED558CCDull;
  return lane ^ (lane >> 29);
}

uint64_t Word(const unsigned char* at) {
  if constexpr (std::endian::native != std::endian::little) return U64(at);
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

}  // namespace

uint64_t JournalChecksum(const unsigned char* bytes, size_t length) {
  uint64_t lanes[4];
  for (uint64_t i = 0; i < 4; ++i) lanes[i] = 0x9E3779B97F4A7C15ull ^ length ^ i;
  size_t words = length / 8;
  size_t k = 0;
  for (; k + 4 <= words; k += 4) {
    for (size_t i = 0; i < 4; ++i) lanes[i] = Mix(lanes[i], Word(bytes + 8 * (k + i)));
  }
  for (; k < words; ++k) lanes[k % 4] = Mix(lanes[k % 4], Word(bytes + 8 * k));
  uint64_t h = lanes[0];
  for (size_t i = 1; i < 4; ++i) h = Mix(h, lanes[i]);
  return h;
}

std::string Journal::Open(const std::string& path) {
  Close();
  path_ = path;
  changeNumber_ = 0;
  struct stat info;
  if (::lstat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return S_ISLNK(info.st_mode) ? "database-journal is a symbolic link; the journal is only "
                                   "ever written into a file of its own"
                                 : "database-journal is not a plain file";
  }
  OpenFile(false);
  if (fd_ < 0) return "";
  unsigned char header[kHeaderSize] = {};
  if (::pread(fd_, header, kHeaderSize, 0) >= kFirstHeaderSize) changeNumber_ = U32(header + 8);
  return "";
}

// O_NOFOLLOW: a link planted under the journal's name is never written through.
void Journal::OpenFile(bool create) {
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0 && (create || errno != ENOENT)) FatalSystemError("cannot open", path_);
  if (fd_ < 0) return;
  struct stat info;
  if (::fstat(fd_, &info) != 0) FatalSystemError("cannot read the length of", path_);
  fileLength_ = info.st_size;
}

void Journal::Close() {
  active_ = false;
  hot_ = false;
  if (fd_ < 0) return;
  int result = ::close(fd_);
  fd_ = -1;
  if (result != 0) FatalSystemError("cannot close", path_);
}

bool Journal::ReadHot(HotJournal& hot) {
  hot = HotJournal{};
  if (fd_ < 0) return false;
  unsigned char header[kHeaderSize];
  ssize_t got = ::pread(fd_, header, kHeaderSize, 0);
  if (got < kFirstHeaderSize) return false;
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
  int recordsFrom = 0;
  if (U32(header + 12) == (kFormat << 16 | kBlockSize)) {
    if (got != kHeaderSize || U64(header + 56) != JournalChecksum(header, 56)) return false;
    hot.hasIdentity = true;
    hot.identity = {U64(header + 24), U64(header + 32), U64(header + 40)};
    recordsFrom = kHeaderSize;
  } else if (U32(header + 12) == kBlockSize) {
    if (U64(header + 24) != JournalChecksum(header, 24)) return false;
    recordsFrom = kFirstHeaderSize;
  } else {
    return false;
  }
  uint32_t number = U32(header + 8);
  hot.oldLength = static_cast<int64_t>(U64(header + 16));
  if (hot.oldLength < 0) return false;
  std::array<unsigned char, kRecordSize> record;
  for (int64_t at = recordsFrom;; at += kRecordSize) {
    ssize_t read = ::pread(fd_, record.data(), kRecordSize, static_cast<off_t>(at));
    if (read < 0) FatalSystemError("cannot read", path_);
    if (read != kRecordSize) break;
    if (U32(record.data()) != number) break;
    if (U64(record.data() + 1032) != JournalChecksum(record.data(), 1032)) break;
    Record& kept = hot.records.emplace_back();
    kept.block = U32(record.data() + 4);
    std::copy_n(record.data() + 8, kBlockSize, kept.bytes.data());
  }
  return true;
}

std::string Journal::SetAside() {
  Close();
  std::string name = path_ + ".not-played";
  for (int n = 2; ::access(name.c_str(), F_OK) == 0; ++n) {
    name = path_ + ".not-played." + std::to_string(n);
  }
  if (::rename(path_.c_str(), name.c_str()) != 0) FatalSystemError("cannot rename", path_);
  return name.substr(name.rfind('/') + 1);
}

void Journal::PutHeader(unsigned char* at) const {
  std::memset(at, 0, kHeaderSize);
  std::memcpy(at, kMagic, sizeof kMagic);
  PutU32(at + 8, changeNumber_);
  PutU32(at + 12, kFormat << 16 | kBlockSize);
  PutU64(at + 16, static_cast<uint64_t>(oldLength_));
  PutU64(at + 24, identity_.device);
  PutU64(at + 32, identity_.inode);
  PutU64(at + 40, identity_.directoryHash);
  PutU64(at + 56, JournalChecksum(at, 56));
}

void Journal::Begin(int64_t oldLength, const StoreIdentity& identity, bool hotNow) {
  active_ = true;
  hot_ = false;
  ++changeNumber_;
  oldLength_ = oldLength;
  identity_ = identity;
  oldBlocks_ = (oldLength + kBlockSize - 1) / kBlockSize;
  journalled_.assign(static_cast<size_t>(oldBlocks_), false);
  pendingBlocks_.assign(static_cast<size_t>(oldBlocks_), false);
  stagedBlocks_.clear();
  written_ = 0;
  staged_ = 0;
  pending_.resize(kHeaderSize);
  PutHeader(pending_.data());
  if (hotNow) Flush(false);
}

bool Journal::Needs(int block) const {
  if (!active_ || block < 0 || block >= oldBlocks_) return false;
  return !journalled_[static_cast<size_t>(block)];
}

bool Journal::Pending(int block) const {
  if (!active_ || block < 0 || block >= oldBlocks_) return false;
  return pendingBlocks_[static_cast<size_t>(block)];
}

void Journal::Stage(int block, const unsigned char* bytes) {
  if (block >= 0 && block < oldBlocks_) {
    journalled_[static_cast<size_t>(block)] = true;
    pendingBlocks_[static_cast<size_t>(block)] = true;
    stagedBlocks_.push_back(block);
  }
  size_t at = pending_.size();
  pending_.resize(at + kRecordSize);
  unsigned char* record = pending_.data() + at;
  PutU32(record, changeNumber_);
  PutU32(record + 4, static_cast<uint32_t>(block));
  std::memcpy(record + 8, bytes, kBlockSize);
  PutU64(record + 1032, JournalChecksum(record, 1032));
  ++staged_;
}

void Journal::Flush(bool sync) {
  if (!active_ || (hot_ && staged_ == 0)) return;
  if (fd_ < 0) {
    OpenFile(true);
    // The store is about to rely on the journal: its name must survive a power cut too.
    if (sync && !FlushFolderOf(path_)) FatalSystemError("cannot flush the folder of", path_);
  }
  int64_t offset = hot_ ? kHeaderSize + static_cast<int64_t>(written_) * kRecordSize : 0;
  Reserve(offset + static_cast<int64_t>(pending_.size()));
  WriteAll(pending_.data(), pending_.size(), offset);
  counts_.records += staged_;
  written_ += staged_;
  staged_ = 0;
  for (int block : stagedBlocks_) pendingBlocks_[static_cast<size_t>(block)] = false;
  stagedBlocks_.clear();
  hot_ = true;
  pending_.clear();
  if (sync) {
    ++counts_.syncs;
    if (::fdatasync(fd_) != 0) FatalSystemError("cannot flush", path_);
  }
}

void Journal::Finish(bool sync) {
  if (active_ && hot_) Invalidate(sync);
  active_ = false;
  hot_ = false;
  pending_.clear();
  journalled_.clear();
  pendingBlocks_.clear();
  stagedBlocks_.clear();
}

void Journal::Invalidate(bool sync) {
  static constexpr unsigned char kCold[sizeof kMagic] = {};
  WriteAll(kCold, sizeof kCold, 0);
  if (sync) {
    ++counts_.syncs;
    if (::fdatasync(fd_) != 0) FatalSystemError("cannot flush", path_);
  }
}

void Journal::Reserve(int64_t length) {
  if (length <= fileLength_) return;
  int64_t target =
      std::max(length, fileLength_ + kHeaderSize + int64_t{kReserveStep} * kRecordSize);
  int error = ::posix_fallocate(fd_, static_cast<off_t>(fileLength_),
                                static_cast<off_t>(target - fileLength_));
  if (error != 0) {
    errno = error;
    FatalSystemError("cannot reserve space for", path_);
  }
  fileLength_ = target;
}

void Journal::WriteAll(const unsigned char* bytes, size_t length, int64_t offset) {
  ++counts_.writes;
  size_t done = 0;
  while (done < length) {
    ssize_t put = ::pwrite(fd_, bytes + done, length - done, static_cast<off_t>(offset) + done);
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) errno = ENOSPC;
    if (put <= 0) FatalSystemError("cannot write", path_);
    done += static_cast<size_t>(put);
  }
}

}  // namespace phonedb
