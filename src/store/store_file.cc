#include "store/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/fatal.h"
#include "platform/full_read.h"
#include "platform/full_write.h"

namespace phonedb {

namespace {

constexpr int kOpenFlags = O_RDWR | O_CREAT | O_CLOEXEC;
constexpr mode_t kCreateMode = 0666;

}  // namespace

// The lock lives on a descriptor of its own. The data descriptor is closed and opened again
// when the file grows, and an flock lock belongs to the open file it was taken on: kept on
// the data descriptor it would be dropped for a moment at every reopening.
bool StoreFile::Open(const std::string& path, StoreLock lock) {
  Close();
  const bool shared = lock == StoreLock::kShared;
  openFlags_ = shared ? O_RDONLY | O_CLOEXEC : kOpenFlags;
  struct stat before;
  const bool existed = ::stat(path.c_str(), &before) == 0;
  int fd = ::open(path.c_str(), openFlags_, kCreateMode);
  if (fd < 0) FatalSystemError("cannot open", path);
  if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return false;
    errno = error;
    FatalSystemError("cannot lock", path);
  }
  path_ = path;
  lockFd_ = fd;
  created_ = !existed;
  laidOver_ = false;
  overlay_.clear();
  held_.Clear();
  reservedTo_ = 0;
  OpenData();
  ReadLength();
  Map();
  return true;
}

void StoreFile::OpenData() {
  // Reads need not update the access time; only the file's owner may ask for that.
  dataFd_ = ::open(path_.c_str(), openFlags_ | O_NOATIME, kCreateMode);
  if (dataFd_ < 0 && errno == EPERM) dataFd_ = ::open(path_.c_str(), openFlags_, kCreateMode);
  if (dataFd_ < 0) FatalSystemError("cannot open", path_);
  ++counts_.opens;
}

void StoreFile::Reopen() {
  if (::close(dataFd_) != 0) FatalSystemError("cannot close", path_);
  OpenData();
  Map();
}

void StoreFile::ReplaceWith(const std::string& newPath, bool sync) {
  int fd = ::open(newPath.c_str(), openFlags_);
  if (fd < 0) FatalSystemError("cannot open", newPath);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) FatalSystemError("cannot lock", newPath);
  if (::rename(newPath.c_str(), path_.c_str()) != 0) {
    FatalSystemError("cannot rename " + newPath + " to", path_);
  }
  if (sync) {
    size_t slash = path_.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 || ::fsync(folderFd) != 0) FatalSystemError("cannot flush", folder);
    ::close(folderFd);
  }
  held_.Clear();
  Unmap();
  int dataResult = ::close(dataFd_);
  int lockResult = ::close(lockFd_);
  if (dataResult != 0 || lockResult != 0) FatalSystemError("cannot close", path_);
  lockFd_ = fd;
  reservedTo_ = 0;
  OpenData();
  ReadLength();
  Map();
}

void StoreFile::Close() {
  held_.Clear();
  reservedTo_ = 0;
  if (lockFd_ < 0) return;
  Unmap();
  int dataResult = ::close(dataFd_);
  int lockResult = ::close(lockFd_);
  dataFd_ = -1;
  lockFd_ = -1;
  if (dataResult != 0 || lockResult != 0) FatalSystemError("cannot close", path_);
}

FileIdentity StoreFile::Identity() const {
  struct stat info;
  if (::fstat(dataFd_, &info) != 0) FatalSystemError("cannot read the identity of", path_);
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

void StoreFile::ReadLength() {
  struct stat info;
  if (::fstat(dataFd_, &info) != 0) FatalSystemError("cannot read the length of", path_);
  length_ = info.st_size;
}

// Inside the space ReserveAhead has taken only the length changes, which ftruncate does
// without looking for space again.
void StoreFile::Reserve(int64_t length) {
  if (length <= length_) return;
  if (length <= reservedTo_) {
    if (::ftruncate(dataFd_, static_cast<off_t>(length)) != 0) {
      FatalSystemError("cannot reserve space for", path_);
    }
  } else if (int error = ::posix_fallocate(dataFd_, static_cast<off_t>(length_),
                                           static_cast<off_t>(length - length_))) {
    errno = error;
    FatalSystemError("cannot reserve space for", path_);
  }
  length_ = length;
  FileReaches(length);
}

// The space up to `ahead` is asked for first; a disk that has room for `length` but not for
// that much more gives what `length` needs, so that reserving ahead never stops a change the
// disk has room for.
void StoreFile::ReserveAhead(int64_t length, int64_t ahead) {
  int64_t from = std::max(length_, reservedTo_);
  if (length <= from) return;
  if (ahead > length && ReserveKeepingSize(from, ahead)) return;
  if (!ReserveKeepingSize(from, length)) FatalSystemError("cannot reserve space for", path_);
}

bool StoreFile::ReserveKeepingSize(int64_t from, int64_t to) {
  if (::fallocate(dataFd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(to - from)) == 0) {
    reservedTo_ = to;
    return true;
  }
  return errno == EOPNOTSUPP;
}

void StoreFile::FileReaches(int64_t length) const {
  if (map_ != nullptr) mapLength_ = std::max(mapLength_, std::min(length, mapSpan_));
}

void StoreFile::LayOver(int64_t length,
                        std::map<int64_t, std::array<unsigned char, kBlockSize>> blocks) {
  laidOver_ = true;
  held_.Clear();
  overlay_ = std::move(blocks);
  length_ = length;
}

void StoreFile::LiftOverlay() {
  laidOver_ = false;
  overlay_.clear();
  ReadLength();
}

// The pages past the new length leave the mapping before the cut takes them away; those
// before it stay mapped, so a cut near the end of a large file costs little.
void StoreFile::Truncate(int64_t length) {
  held_.ReleaseFrom((length + kBlockSize - 1) / kBlockSize);
  if (map_ != nullptr && length < mapSpan_) {
    void* shrunk = length > 0
                       ? ::mremap(const_cast<unsigned char*>(map_), static_cast<size_t>(mapSpan_),
                                  static_cast<size_t>(length), 0)
                       : MAP_FAILED;
    if (shrunk == MAP_FAILED) {
      Unmap();
    } else {
      mapSpan_ = length;
      mapLength_ = std::min(mapLength_, length);
    }
  }
  if (::ftruncate(dataFd_, static_cast<off_t>(length)) != 0) {
    FatalSystemError("cannot cut", path_);
  }
  // A cut gives back the space reserved past the new end.
  length_ = length;
  reservedTo_ = std::min(reservedTo_, length);
  Map();
}

void StoreFile::Sync() {
  ++counts_.syncs;
  if (::fdatasync(dataFd_) != 0) FatalSystemError("cannot flush", path_);
}

// The mapping is made at the length fstat reports rather than at length_, so that even a
// length_ out of step with the file could not lead a copy past the file's end. It spans the
// space reserved ahead as well, so that the file grown into that space (FileReaches) needs no
// new mapping: the pages past the file's end are never read, and those the file grows over
// read as the file. A mapping of the same file is grown in place (mremap), which keeps the
// pages already reached mapped.
void StoreFile::Map() const {
  mapTriedAt_ = length_;
  struct stat info;
  if (::fstat(dataFd_, &info) != 0) FatalSystemError("cannot read the length of", path_);
  bool sameFile = map_ != nullptr && info.st_dev == mapDevice_ && info.st_ino == mapInode_;
  int64_t span = std::max<int64_t>(info.st_size, reservedTo_);
  if (sameFile && info.st_size >= mapLength_ && info.st_size <= mapSpan_) {
    mapLength_ = info.st_size;
    return;
  }
  ++counts_.maps;
  void* map = MAP_FAILED;
  if (sameFile && info.st_size > mapLength_) {
    map = ::mremap(const_cast<unsigned char*>(map_), static_cast<size_t>(mapSpan_),
                   static_cast<size_t>(span), MREMAP_MAYMOVE);
  }
  if (map == MAP_FAILED) {
    Unmap();
    if (info.st_size <= 0) return;
    map = ::mmap(nullptr, static_cast<size_t>(span), PROT_READ, MAP_SHARED, dataFd_, 0);
    if (map == MAP_FAILED) return;
  }
  map_ = static_cast<const unsigned char*>(map);
  mapLength_ = info.st_size;
  mapSpan_ = span;
  mapDevice_ = info.st_dev;
  mapInode_ = info.st_ino;
}

void StoreFile::Unmap() const {
  if (map_ != nullptr) ::munmap(const_cast<unsigned char*>(map_), static_cast<size_t>(mapSpan_));
  map_ = nullptr;
  mapLength_ = 0;
  mapSpan_ = 0;
}

const unsigned char* StoreFile::MapView(int64_t index) const {
  int64_t end = (index + 1) * kBlockSize;
  if (index < 0 || end > length_) return nullptr;
  if (end > mapLength_ && mapTriedAt_ != length_) Map();
  if (end > mapLength_) return nullptr;
  return map_ + index * kBlockSize;
}

bool StoreFile::CopyFromMap(int64_t index, unsigned char* bytes) const {
  const unsigned char* mapped = MapView(index);
  if (mapped == nullptr) return false;
  std::memcpy(bytes, mapped, static_cast<size_t>(kBlockSize));
  return true;
}

// As ReadAt reads: laid over, the overlay's block first, and nothing past the old length;
// otherwise a held record's bytes first. The mapping is grown as for a record not held, so
// that a walk which views the last record first has the whole file mapped before it views
// any other.
const unsigned char* StoreFile::View(int64_t index) const {
  if (laidOver_) {
    if (index < 0 || (index + 1) * kBlockSize > length_) return nullptr;
    auto found = overlay_.find(index);
    if (found != overlay_.end()) return found->second.data();
  }
  const unsigned char* mapped = MapView(index);
  const unsigned char* held = held_.Find(index);
  return held != nullptr ? held : mapped;
}

// Laid over, a block reads from the overlay when it holds the block, else from the file, and
// as far as the old length reaches, as the file reads once the journal is played back and the
// file cut (or grown with zeros) to that length.
int StoreFile::ReadAt(int64_t index, unsigned char* bytes) const {
  if (!laidOver_) {
    if (const unsigned char* held = held_.Find(index)) {
      std::memcpy(bytes, held, static_cast<size_t>(kBlockSize));
      return kBlockSize;
    }
    return ReadFromFile(index, bytes);
  }
  int64_t held = std::clamp<int64_t>(length_ - index * kBlockSize, 0, kBlockSize);
  auto found = overlay_.find(index);
  if (found != overlay_.end()) {
    std::memcpy(bytes, found->second.data(), static_cast<size_t>(kBlockSize));
  } else if (held > 0) {
    ReadFromFile(index, bytes);
  }
  std::memset(bytes + held, 0, static_cast<size_t>(kBlockSize - held));
  return static_cast<int>(held);
}

int StoreFile::ReadFromFile(int64_t index, unsigned char* bytes) const {
  if (CopyFromMap(index, bytes)) return kBlockSize;
  ++counts_.preads;
  ssize_t held = ReadUpTo(dataFd_, bytes, static_cast<size_t>(kBlockSize),
                          static_cast<off_t>(index * kBlockSize));
  if (held < 0) FatalSystemError("cannot read", path_);
  if (held < kBlockSize) std::memset(bytes + held, 0, static_cast<size_t>(kBlockSize - held));
  return static_cast<int>(held);
}

int StoreFile::ReadRecord(int64_t index) {
  ++counts_.reads;
  return ReadAt(index, buffer_.data());
}

int StoreFile::Inspect(int64_t index, std::array<unsigned char, kBlockSize>& bytes) const {
  return ReadAt(index, bytes.data());
}

void StoreFile::WriteRecord(int64_t index) {
  ++counts_.writes;
  ++counts_.written;
  held_.Release(index);
  std::string_view bytes(reinterpret_cast<const char*>(buffer_.data()), kBlockSize);
  if (!WriteFully(dataFd_, bytes, static_cast<off_t>(index * kBlockSize))) {
    FatalSystemError("cannot write", path_);
  }
  length_ = std::max<int64_t>(length_, (index + 1) * kBlockSize);
  FileReaches((index + 1) * kBlockSize);
}

void StoreFile::HoldRecord(int64_t index) {
  if (index < 0 || (index + 1) * kBlockSize > length_) {
    WriteRecord(index);
    return;
  }
  ++counts_.holds;
  held_.Hold(index, buffer_);
}

void StoreFile::WriteHeld() {
  held_.VisitRuns(IOV_MAX, [this](int64_t first, const std::vector<const unsigned char*>& run) {
    WriteRun(first, run);
  });
  held_.Clear();
}

void StoreFile::WriteHeldRecords(const std::vector<int64_t>& indices) {
  for (int64_t index : indices) {
    const unsigned char* held = held_.Find(index);
    if (held == nullptr) continue;
    WriteRun(index, {held});
    held_.Release(index);
  }
}

void StoreFile::WriteRun(int64_t first, const std::vector<const unsigned char*>& records) {
  ++counts_.writes;
  counts_.written += static_cast<long>(records.size());
  std::vector<std::string_view> pieces;
  pieces.reserve(records.size());
  for (const unsigned char* record : records) {
    pieces.emplace_back(reinterpret_cast<const char*>(record), static_cast<size_t>(kBlockSize));
  }
  if (!WritePiecesFully(dataFd_, pieces, static_cast<off_t>(first * kBlockSize))) {
    FatalSystemError("cannot write", path_);
  }
}

}  // namespace phonedb
