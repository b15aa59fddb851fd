#include "phoneindex/phone_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/fatal.h"
#include "platform/flush.h"

namespace phonedb {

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
  if (kFlushByDefault) FlushFileAndFolder();
}

void PhoneIndex::FlushFileAndFolder() const {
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

std::vector<IndexRecord> PhoneIndex::ReadAllRecords() const {
  std::vector<IndexRecord> records;
  // An absent index is read without opening it, which would create it for a moment.
  struct stat info;
  if (::stat(FilePath().c_str(), &info) != 0) return records;
  IndexFile file = OpenForLookup();
  file.LoadAll();
  records.reserve(static_cast<size_t>(file.RecordCount()));
  for (int64_t position = 1; position <= file.RecordCount(); ++position) {
    file.Read(position);
    records.push_back(file.Current());
  }
  file.Close();
  return records;
}

IndexBytes PhoneIndex::ReadFileBytes() const {
  struct stat info;
  if (::stat(FilePath().c_str(), &info) != 0) return {};
  IndexFile file = OpenForLookup();
  IndexBytes bytes = file.TakeAll();
  file.Close();
  return bytes;
}

void PhoneIndex::ReplaceWithChanges(const IndexChanges& changes) {
  lastLookupNumber.clear();
  lastLookupPosition = 0;
  IndexFile file = Open();
  file.ReplacePieces(changes.FilePieces().runs);
  file.Close();
}

std::vector<IndexRecord> PhoneIndex::InIndexOrder(std::vector<IndexRecord> records) {
  // Ten digits read as a number sort as the digits do, and a record's place in `records`
  // breaks the ties, so that records of one number keep the order given.
  std::vector<std::pair<uint64_t, uint32_t>> order;
  order.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string& number = records[i].number;
    if (!IsIndexNumber(number)) continue;
    uint64_t value = 0;
    for (char digit : number) value = value * 10 + static_cast<uint64_t>(digit - '0');
    order.emplace_back(value, static_cast<uint32_t>(i));
  }
  if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
  // A pair is held twice only inside its number's run, so the keys are told apart run by run:
  // by looking back over a short run, with a set over a long one.
  constexpr size_t kShortRun = 16;
  std::vector<IndexRecord> kept;
  kept.reserve(order.size());
  std::unordered_set<std::string> runKeys;
  size_t runStart = 0;
  for (const auto& [value, place] : order) {
    IndexRecord& record = records[place];
    FitIndexKey(record.key);
    if (runStart == kept.size() || kept[runStart].number != record.number) {
      runStart = kept.size();
      runKeys.clear();
    }
    const size_t run = kept.size() - runStart;
    bool held = false;
    if (run < kShortRun) {
      for (size_t j = runStart; j < kept.size() && !held; ++j) held = kept[j].key == record.key;
    } else {
      if (runKeys.empty()) {
        for (size_t j = runStart; j < kept.size(); ++j) runKeys.insert(kept[j].key);
      }
      held = !runKeys.insert(record.key).second;
    }
    if (!held) kept.push_back(std::move(record));
  }
  return kept;
}

void PhoneIndex::ReplaceRecords(std::vector<IndexRecord> records) {
  lastLookupNumber.clear();
  lastLookupPosition = 0;
  IndexFile file = Open();
  file.ReplaceAll(InIndexOrder(std::move(records)));
  file.Close();
}

void PhoneIndex::ReplaceWithBuild(IndexBuild& build) {
  lastLookupNumber.clear();
  lastLookupPosition = 0;
  IndexFile file = Open();
  // Compared a window at a time, so that an index already in step costs a read of it only.
  int64_t compared = 0;
  bool held = true;
  build.FileWindows([&](std::string_view window) {
    held = file.HoldsAt(compared, window);
    compared += static_cast<int64_t>(window.size());
    return held;
  });
  held = held && compared == file.FileLength();
  if (!held) file.ReplaceBytes(build.FileBytes());
  file.Close();
  if (!held) return;
  RemoveStoppedRewrite();
  if (kFlushByDefault && !holdFlushes_) FlushFileAndFolder();
}

void PhoneIndex::RemoveStoppedRewrite() const {
  if (::unlink(TemporaryFilePath().c_str()) != 0 && errno != ENOENT) {
    FatalSystemError("cannot delete", TemporaryFilePath());
  }
}

void PhoneIndex::StageRecords(std::vector<IndexRecord> records) {
  const std::string staged = StagedFilePath();
  std::vector<IndexRecord> kept = InIndexOrder(std::move(records));
  if (kept.empty()) {
    int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::close(fd) != 0) FatalSystemError("cannot create", staged);
    if (kFlushByDefault && !FlushFolderOf(staged)) {
      FatalSystemError("cannot flush the folder of", staged);
    }
    return;
  }
  IndexFile file(staged, staged + ".tmp", IndexFile::Access::kChange, kFlushByDefault);
  file.ReplaceAll(kept);
  file.Close();
}

bool PhoneIndex::StagedPresent() const {
  struct stat info;
  return ::stat(StagedFilePath().c_str(), &info) == 0;
}

void PhoneIndex::CommitStaged() {
  lastLookupNumber.clear();
  lastLookupPosition = 0;
  const std::string staged = StagedFilePath();
  struct stat info;
  if (::stat(staged.c_str(), &info) != 0) return;
  if (info.st_size == 0) {
    if (::unlink(FilePath().c_str()) != 0 && errno != ENOENT) {
      FatalSystemError("cannot delete", FilePath());
    }
    if (::unlink(staged.c_str()) != 0) FatalSystemError("cannot delete", staged);
    return;
  }
  if (std::rename(staged.c_str(), FilePath().c_str()) != 0) {
    FatalSystemError("cannot rename " + staged + " to", FilePath());
  }
  if (kFlushByDefault && !FlushFolderOf(FilePath())) {
    FatalSystemError("cannot flush the folder of", FilePath());
  }
}

void PhoneIndex::DropStaged() {
  for (const std::string& path : {StagedFilePath(), StagedFilePath() + ".tmp"}) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) FatalSystemError("cannot delete", path);
  }
}

}  // namespace phonedb
