#include "store/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fatal.h"

namespace phonedb {

namespace {

constexpr int openFlags = O_RDWR | O_CREAT | O_CLOEXEC;
constexpr mode_t createMode = 0666;

}  // namespace

// The lock lives on a descriptor of its own. The data descriptor is closed and opened again
// when the file grows, and an flock lock belongs to the open file it was taken on: kept on
// the data descriptor it would be dropped for a moment at every reopening.
bool StoreFile::Open(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), openFlags, createMode);
  if (fd < 0) FatalSystemError("cannot open", path);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return false;
    errno = error;
    FatalSystemError("cannot lock", path);
  }
  path_ = path;
  lockFd_ = fd;
  OpenData();
  ReadLength();
  return true;
}

void StoreFile::OpenData() {
  // Reads need not update the access time; only the file's owner may ask for that.
  dataFd_ = ::open(path_.c_str(), openFlags | O_NOATIME, createMode);
  if (dataFd_ < 0 && errno == EPERM) dataFd_ = ::open(path_.c_str(), openFlags, createMode);
  if (dataFd_ < 0) FatalSystemError("cannot open", path_);
  ++counts_.opens;
}

void StoreFile::Reopen() {
  if (::close(dataFd_) != 0) FatalSystemError("cannot close", path_);
  OpenData();
}

void StoreFile::Close() {
  if (lockFd_ < 0) return;
  int dataResult = ::close(dataFd_);
  int lockResult = ::close(lockFd_);
  dataFd_ = -1;
  lockFd_ = -1;
  if (dataResult != 0 || lockResult != 0) FatalSystemError("cannot close", path_);
}

void StoreFile::ReadLength() {
  struct stat info;
  if (::fstat(dataFd_, &info) != 0) FatalSystemError("cannot read the length of", path_);
  length_ = info.st_size;
}

void StoreFile::Reserve(int64_t length) {
  if (length <= length_) return;
  int error =
      ::posix_fallocate(dataFd_, static_cast<off_t>(length_), static_cast<off_t>(length - length_));
  if (error != 0) {
    errno = error;
    FatalSystemError("cannot reserve space for", path_);
  }
  length_ = length;
}

void StoreFile::Truncate(int64_t length) {
  if (::ftruncate(dataFd_, static_cast<off_t>(length)) != 0) {
    FatalSystemError("cannot cut", path_);
  }
  length_ = length;
}

void StoreFile::Sync() {
  ++counts_.syncs;
  if (::fdatasync(dataFd_) != 0) FatalSystemError("cannot flush", path_);
}

int StoreFile::ReadAt(int64_t index, unsigned char* bytes) const {
  int held = 0;
  while (held < recordSize) {
    ssize_t got = ::pread(dataFd_, bytes + held, static_cast<size_t>(recordSize - held),
                          static_cast<off_t>(index * recordSize + held));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FatalSystemError("cannot read", path_);
    if (got == 0) break;
    held += static_cast<int>(got);
  }
  if (held < recordSize) std::memset(bytes + held, 0, static_cast<size_t>(recordSize - held));
  return held;
}

int StoreFile::ReadRecord(int64_t index) {
  ++counts_.reads;
  return ReadAt(index, buffer_.data());
}

int StoreFile::Inspect(int64_t index, std::array<unsigned char, recordSize>& bytes) const {
  return ReadAt(index, bytes.data());
}

void StoreFile::WriteRecord(int64_t index) {
  ++counts_.writes;
  int done = 0;
  while (done < recordSize) {
    ssize_t put = ::pwrite(dataFd_, buffer_.data() + done, static_cast<size_t>(recordSize - done),
                           static_cast<off_t>(index * recordSize + done));
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) errno = ENOSPC;
    if (put <= 0) FatalSystemError("cannot write", path_);
    done += static_cast<int>(put);
  }
  length_ = std::max<int64_t>(length_, (index + 1) * recordSize);
}

}  // namespace phonedb
