#include "phoneindex/phone_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "platform/fatal.h"

namespace phonedb {

namespace {

// The key as the index holds it: cut or blank-filled to its width.
std::string IndexKey(const std::string& key) {
  std::string fitted = key.substr(0, IndexFile::kKeyLength);
  fitted.resize(IndexFile::kKeyLength, ' ');
  return fitted;
}

}  // namespace

void PhoneIndex::AddNumber(IndexFile& file, const std::string& number, const std::string& key) {
  int64_t n = file.RecordCount();
  if (n == 0) {
    file.Insert(1, {number, key});
    return;
  }
  int64_t position = file.FindNumber(number);
  if (file.Current().Holds(number, key)) return;
  // Back to before the number's run, then forward past every record that is not larger, unless
  // the pair turns up on the way.
  while (file.Current().number >= number && position > 1) file.Read(--position);
  while (position < n && number >= file.Current().number && !file.Current().Holds(number, key)) {
    file.Read(++position);
  }
  if (file.Current().Holds(number, key)) return;
  bool last = position == n && number >= file.Current().number;
  file.Insert(last ? n + 1 : position, {number, key});
}

void PhoneIndex::RemoveNumber(IndexFile& file, const std::string& number, const std::string& key) {
  int64_t n = file.RecordCount();
  if (n == 0) return;
  int64_t position = file.FindNumber(number);
  // Back to the first record of the number's run, then forward to this key's record.
  while (file.Current().number == number && position > 1) file.Read(--position);
  if (file.Current().number != number && position < n) file.Read(++position);
  while (file.Current().number == number && file.Current().key != key && position < n) {
    file.Read(++position);
  }
  if (file.Current().Holds(number, key)) file.Remove(position);
}

PhoneIndex::PhoneIndex(std::string directory) : directory_(std::move(directory)) {}

IndexFile PhoneIndex::Open() const {
  return IndexFile(FilePath(), TemporaryFilePath(), IndexFile::Access::kChange,
                   kFlushByDefault && !holdFlushes_);
}

void PhoneIndex::FlushHeld() {
  if (!holdFlushes_) return;
  holdFlushes_ = false;
  if (!kFlushByDefault) return;
  const std::string path = FilePath();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) FatalSystemError("cannot open", path);
  if (fd >= 0) {
    bool flushed = ::fdatasync(fd) == 0;
    int error = errno;
    ::close(fd);
    errno = error;
    if (!flushed) FatalSystemError("cannot flush", path);
  }
  if (!FlushFolderOf(path)) FatalSystemError("cannot flush the folder of", path);
}

IndexFile PhoneIndex::OpenForLookup() const {
  return IndexFile(FilePath(), TemporaryFilePath(), IndexFile::Access::kLookup);
}

void PhoneIndex::AddEntryNumbers(const std::string& key,
                                 const std::array<std::string, 4>& numbers) {
  std::string entryKey = IndexKey(key);
  IndexFile file = Open();
  for (const std::string& number : numbers) {
    if (IsIndexNumber(number)) AddNumber(file, number, entryKey);
  }
  file.Close();
}

void PhoneIndex::RemoveEntryNumbers(const std::string& key,
                                    const std::array<std::string, 4>& numbers) {
  bool any = std::any_of(numbers.begin(), numbers.end(),
                         [](const std::string& number) { return IsIndexNumber(number); });
  if (!any) return;
  lastLookupNumber.clear();
  std::string entryKey = IndexKey(key);
  IndexFile file = Open();
  if (file.RecordCount() >= 1) {
    // The whole file is read once; the removals are made in memory and written once.
    file.LoadAll();
    for (const std::string& number : numbers) {
      if (IsIndexNumber(number)) RemoveNumber(file, number, entryKey);
    }
  }
  file.Close();
}

void PhoneIndex::ReserveRoom(bool rewrites) const {
  constexpr int64_t kGrowth = int64_t{4} * IndexFile::kRecordLength;
  const std::string path = FilePath();
  // The index is created, rewritten and removed in its folder.
  if (::access(directory_.c_str(), W_OK) != 0) {
    FatalSystemError("cannot write into the folder", directory_);
  }
  int64_t needed = kGrowth;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) FatalSystemError("cannot open", path);
  if (fd >= 0) {
    struct stat info;
    if (::fstat(fd, &info) != 0) FatalSystemError("cannot read the length of", path);
    // A file system that cannot reserve is asked for its free space instead.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, info.st_size, kGrowth) == 0) {
      needed = 0;
    } else if (errno != EOPNOTSUPP) {
      FatalSystemError("cannot reserve space for", path);
    }
    if (::close(fd) != 0) FatalSystemError("cannot close", path);
    if (rewrites) needed += info.st_size + kGrowth;
  }
  struct statvfs space;
  if (needed == 0 || ::statvfs(directory_.c_str(), &space) != 0) return;
  // The blocks the program's user may take (root may take those kept back for it too), less
  // one: every file made afresh takes whole blocks.
  uint64_t blocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
  if (blocks * space.f_frsize < static_cast<uint64_t>(needed) + space.f_frsize) {
    errno = ENOSPC;
    FatalSystemError("cannot reserve space for", path);
  }
}

void PhoneIndex::ReplaceRecords(std::vector<IndexRecord> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const IndexRecord& a, const IndexRecord& b) { return a.number < b.number; });
  std::set<std::pair<std::string, std::string>> seen;
  std::vector<IndexRecord> kept;
  for (IndexRecord& record : records) {
    record.key = IndexKey(record.key);
    if (IsIndexNumber(record.number) && seen.emplace(record.number, record.key).second) {
      kept.push_back(std::move(record));
    }
  }
  lastLookupNumber.clear();
  lastLookupPosition = 0;
  IndexFile file = Open();
  file.ReplaceAll(kept);
  file.Close();
}

}  // namespace phonedb
