// The phone-number index file "phno2key.txt": fixed-length records of 23 bytes, numbered from
// 1, no header. Each record, and so each line of the text file:
//
//   offset length  content
//        0     10  the telephone number, ten ASCII digits "0" to "9"
//       10      1  a blank (0x20)
//       11     10  the entry key, upper case, blank-filled on the right
//       21      2  carriage return and line feed (0x0D 0x0A)
//
// The records are sorted by number in ascending byte order; records with the same number follow
// one another in the order they were added (after a rebuild from the store: in key order), and
// no two records hold the same number and key. There is no limit on the number of records.
// The file exists only while it holds records. "phno2key.tmp", in the same format, exists only
// while a removal or a rebuild rewrites the index; it is renamed over the index, so the old
// index stays in place until the new one has wholly taken its name.
#include "phoneindex/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/fatal.h"
#include "platform/full_read.h"
#include "platform/full_write.h"
#include "platform/replace_file.h"

namespace phonedb {

namespace {

constexpr std::string_view kBlankRecord = "                     \r\n";
static_assert(kBlankRecord.size() == IndexFile::kRecordLength);

// Records read around a probe in one call: 4 KiB. The last steps of a search fall inside one
// such window.
constexpr int64_t kWindowRecords = 178;

constexpr int64_t kRecordBytes = IndexFile::kRecordLength;

IndexRecord BlankRecord() {
  return {std::string(IndexFile::kNumberLength, ' '), std::string(IndexFile::kKeyLength, ' ')};
}

IndexRecord RecordAt(std::string_view bytes, size_t offset) {
  return {std::string(bytes.substr(offset, IndexFile::kNumberLength)),
          std::string(bytes.substr(offset + IndexFile::kNumberLength + 1, IndexFile::kKeyLength))};
}

std::string RecordBytes(const IndexRecord& record) {
  return record.number + " " + record.key + "\r\n";
}

void WriteAt(int fd, int64_t offset, std::string_view bytes, const std::string& path) {
  if (!WriteFully(fd, bytes, static_cast<off_t>(offset))) FatalSystemError("cannot write", path);
}

// Up to `length` bytes from `offset`; fewer at the end of the file.
std::string ReadBytes(int fd, int64_t offset, int64_t length, const std::string& path) {
  std::string bytes(static_cast<size_t>(length), '\0');
  ssize_t got = ReadUpTo(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  if (got < 0) FatalSystemError("cannot read", path);
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

}  // namespace

bool IsIndexNumber(std::string_view number) {
  return number.size() == static_cast<size_t>(IndexFile::kNumberLength) &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t IndexNumberValue(std::string_view number) {
  if (!IsIndexNumber(number)) return -1;
  int64_t value = 0;
  for (char digit : number) value = value * 10 + (digit - '0');
  return value;
}

namespace {

// "00" to "99", for putting two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

}  // namespace

void PutIndexRecord(uint64_t number, std::string_view key, char* out) {
  for (int i = IndexFile::kNumberLength - 2; i >= 0; i -= 2) {
    std::memcpy(out + i, &kDigitPairs[static_cast<size_t>(number % 100) * 2], 2);
    number /= 100;
  }
  out[IndexFile::kNumberLength] = ' ';
  char* keyAt = out + IndexFile::kNumberLength + 1;
  const size_t length = std::min(key.size(), static_cast<size_t>(IndexFile::kKeyLength));
  // An empty key's data may be null, which memcpy may not be given even for no bytes.
  if (length > 0) std::memcpy(keyAt, key.data(), length);
  std::memset(keyAt + length, ' ', IndexFile::kKeyLength - length);
  out[IndexFile::kRecordLength - 2] = '\r';
  out[IndexFile::kRecordLength - 1] = '\n';
}

void FitIndexKey(std::string& key) {
  if (key.size() != static_cast<size_t>(IndexFile::kKeyLength)) {
    key.resize(IndexFile::kKeyLength, ' ');
  }
}

std::string IndexKey(std::string_view key) {
  std::string fitted(key.substr(0, IndexFile::kKeyLength));
  FitIndexKey(fitted);
  return fitted;
}

IndexFile::IndexFile(std::string path, std::string temporaryPath, Access access, bool flush)
    : path_(std::move(path)),
      temporaryPath_(std::move(temporaryPath)),
      current_(BlankRecord()),
      forChange_(access == Access::kChange),
      flush_(flush) {
  struct stat info;
  existedAtOpen_ = ::stat(path_.c_str(), &info) == 0;
  OpenIndex();
}

IndexFile::IndexFile(IndexFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporaryPath_(std::move(other.temporaryPath_)),
      fd_(std::exchange(other.fd_, -1)),
      fileLength_(other.fileLength_),
      count_(other.count_),
      current_(std::move(other.current_)),
      cache_(std::move(other.cache_)),
      cacheFirst_(other.cacheFirst_),
      cacheCount_(other.cacheCount_),
      wholeFileCached_(other.wholeFileCached_),
      rewritePending_(std::exchange(other.rewritePending_, false)),
      forChange_(other.forChange_),
      flush_(other.flush_),
      existedAtOpen_(other.existedAtOpen_),
      writtenInPlace_(std::exchange(other.writtenInPlace_, false)),
      renamed_(std::exchange(other.renamed_, false)) {}

IndexFile::~IndexFile() {
  Close();
}

// A look-up reads an absent file as an empty index; only a change creates it.
void IndexFile::OpenIndex() {
  fileLength_ = 0;
  count_ = 0;
  fd_ = forChange_ ? open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)
                   : open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 && !forChange_ && errno == ENOENT) return;
  if (fd_ < 0) FatalSystemError("cannot open", path_);
  struct stat info;
  if (fstat(fd_, &info) != 0) FatalSystemError("cannot read the length of", path_);
  fileLength_ = static_cast<int64_t>(info.st_size);
  count_ = (fileLength_ + kRecordBytes / 2) / kRecordBytes;
}

std::string IndexFile::ReadRecords(int64_t first, int64_t last) const {
  if (last < first) return "";
  int64_t offset = (first - 1) * kRecordBytes;
  int64_t length = (last - first + 1) * kRecordBytes;
  std::string bytes = ReadBytes(fd_, offset, length, path_);
  // A record the file holds only in part takes the rest from a blank record.
  while (static_cast<int64_t>(bytes.size()) < length) {
    bytes.push_back(kBlankRecord[bytes.size() % kBlankRecord.size()]);
  }
  return bytes;
}

void IndexFile::CacheWindowAround(int64_t position) {
  int64_t first = (position - 1) / kWindowRecords * kWindowRecords + 1;
  int64_t last = std::min(count_, first + kWindowRecords - 1);
  cache_ = ReadRecords(first, last);
  cacheFirst_ = first;
  cacheCount_ = last - first + 1;
}

void IndexFile::Read(int64_t position) {
  if (position < 1 || position > count_) {
    current_ = BlankRecord();
    return;
  }
  if (position < cacheFirst_ || position >= cacheFirst_ + cacheCount_) {
    CacheWindowAround(position);
  }
  current_ = RecordAt(cache_, static_cast<size_t>(position - cacheFirst_) * kRecordBytes);
}

int64_t IndexFile::FindNumber(std::string_view number) {
  int64_t n = count_;
  if (n < 1) {
    current_ = BlankRecord();
    return 0;
  }
  Read(1);
  if (current_.number == number || number < current_.number) return 1;
  Read(n);
  if (current_.number == number || number > current_.number) return n;
  int64_t lo = 1;
  int64_t hi = n;
  int64_t step = (n - 1) / 2;
  int64_t position = n;
  while (current_.number != number && hi > lo) {
    position = lo + step;
    Read(position);
    if (number > current_.number) {
      lo = position;
    } else if (number < current_.number) {
      hi = position - 1;
    }
    step = std::max<int64_t>(1, (step - 1) / 2);
  }
  return position;
}

void IndexFile::LoadAll() {
  if (wholeFileCached_) return;
  cache_ = ReadRecords(1, count_);
  cacheFirst_ = 1;
  cacheCount_ = count_;
  wholeFileCached_ = true;
}

IndexBytes IndexFile::TakeAll() {
  // Mapped, a large index costs no buffer and no copy; one with a record in part is read, so
  // that the part is filled.
  if (!wholeFileCached_ && !rewritePending_ && fileLength_ == count_ * kRecordBytes) {
    MappedFile mapped;
    if (mapped.Map(fd_, static_cast<size_t>(fileLength_))) return IndexBytes(std::move(mapped));
  }
  LoadAll();
  IndexBytes bytes(std::move(cache_));
  cache_.clear();
  cacheCount_ = 0;
  wholeFileCached_ = false;
  return bytes;
}

bool IndexFile::ReplaceRecordsOfKeys(const std::vector<std::string>& keys,
                                     const std::vector<IndexRecord>& records) {
  LoadAll();
  std::string merged;
  merged.reserve(cache_.size() + records.size() * kRecordBytes);
  auto next = records.begin();
  for (size_t at = 0; at < cache_.size(); at += kRecordBytes) {
    std::string_view record(cache_.data() + at, kRecordBytes);
    std::string_view key = record.substr(kNumberLength + 1, kKeyLength);
    if (std::binary_search(keys.begin(), keys.end(), key)) continue;
    std::string_view number = record.substr(0, kNumberLength);
    while (next != records.end() &&
           (next->number < number || (next->number == number && next->key < key))) {
      merged += RecordBytes(*next++);
    }
    merged.append(record);
  }
  for (; next != records.end(); ++next) merged += RecordBytes(*next);
  if (merged == cache_) return false;
  cache_ = std::move(merged);
  count_ = static_cast<int64_t>(cache_.size()) / kRecordBytes;
  cacheFirst_ = 1;
  cacheCount_ = count_;
  rewritePending_ = true;
  current_ = BlankRecord();
  return true;
}

void IndexFile::MakeWhole() {
  int64_t whole = count_ * kRecordBytes;
  if (fileLength_ != whole) writtenInPlace_ = true;
  if (fileLength_ < whole) {
    int64_t present = fileLength_ - (count_ - 1) * kRecordBytes;
    WriteAt(fd_, fileLength_, kBlankRecord.substr(static_cast<size_t>(present)), path_);
  } else if (fileLength_ > whole) {
    if (ftruncate(fd_, static_cast<off_t>(whole)) != 0) FatalSystemError("cannot cut", path_);
  }
  fileLength_ = whole;
}

void IndexFile::Insert(int64_t position, const IndexRecord& record) {
  WriteRewrite();
  MakeWhole();
  std::string bytes = RecordBytes(record) + ReadRecords(position, count_);
  WriteAt(fd_, (position - 1) * kRecordBytes, bytes, path_);
  writtenInPlace_ = true;
  ++count_;
  fileLength_ += kRecordBytes;
  cacheCount_ = 0;
  wholeFileCached_ = false;
  current_ = record;
}

void IndexFile::Remove(int64_t position) {
  LoadAll();
  cache_.erase(static_cast<size_t>(position - 1) * kRecordBytes, kRecordBytes);
  --count_;
  cacheCount_ = count_;
  rewritePending_ = true;
  current_ = BlankRecord();
}

void IndexFile::ReplaceAll(const std::vector<IndexRecord>& records) {
  std::string bytes;
  bytes.reserve(records.size() * kRecordBytes);
  for (const IndexRecord& record : records) bytes += RecordBytes(record);
  ReplaceBytes(std::move(bytes));
}

bool IndexFile::HoldsAt(int64_t offset, std::string_view bytes) const {
  if (offset + static_cast<int64_t>(bytes.size()) > fileLength_) return false;
  if (wholeFileCached_) {
    return std::string_view(cache_).substr(static_cast<size_t>(offset), bytes.size()) == bytes;
  }
  return ReadBytes(fd_, offset, static_cast<int64_t>(bytes.size()), path_) == bytes;
}

void IndexFile::ReplaceBytes(std::string bytes) {
  cache_ = std::move(bytes);
  count_ = static_cast<int64_t>(cache_.size()) / kRecordBytes;
  cacheFirst_ = 1;
  cacheCount_ = count_;
  wholeFileCached_ = true;
  rewritePending_ = true;
  current_ = BlankRecord();
}

void IndexFile::ReplacePieces(const std::vector<std::string_view>& pieces) {
  cache_.clear();
  cacheCount_ = 0;
  wholeFileCached_ = false;
  rewritePending_ = false;
  current_ = BlankRecord();
  WriteThrough(pieces);
}

void IndexFile::WriteRewrite() {
  if (!rewritePending_) return;
  rewritePending_ = false;
  WriteThrough({cache_});
}

void IndexFile::WriteThrough(const std::vector<std::string_view>& pieces) {
  std::string problem =
      ReplaceFile(path_, pieces, {.temporaryPath = temporaryPath_, .flush = flush_});
  if (!problem.empty()) FatalError(problem);
  renamed_ = true;
  writtenInPlace_ = false;
  if (close(fd_) != 0) FatalSystemError("cannot close", path_);
  fd_ = -1;
  OpenIndex();
}

// The rewrite's file and folder were flushed as it was renamed; what was written in place,
// the file's creation and its removal are flushed here, before the change is confirmed.
void IndexFile::Close() {
  if (fd_ < 0) return;
  WriteRewrite();
  if (flush_ && writtenInPlace_ && count_ > 0 && fdatasync(fd_) != 0) {
    FatalSystemError("cannot flush", path_);
  }
  if (close(fd_) != 0) FatalSystemError("cannot close", path_);
  fd_ = -1;
  bool removed = false;
  if (count_ == 0) {
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) FatalSystemError("cannot delete", path_);
    removed = true;
  }
  bool named = removed ? existedAtOpen_ : !existedAtOpen_ && !renamed_;
  if (flush_ && forChange_ && named && !FlushFolderOf(path_)) {
    FatalSystemError("cannot flush the folder of", path_);
  }
}

}  // namespace phonedb
