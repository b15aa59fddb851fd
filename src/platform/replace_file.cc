#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/full_write.h"

namespace phonedb {

namespace {

// As the kernel allows: a longer chain is a loop.
constexpr int kLinkLimit = 40;
constexpr int kNameAttempts = 100;

std::string Failure(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// A unique temporary file beside `target`, created empty with mode 0666 less the umask.
int CreateUnique(const std::string& target, std::string& temporary) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint64_t seed =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<uint64_t>(::getpid()) << 32);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    std::string suffix = ".";
    for (int i = 0; i < 6; ++i) suffix += kLetters[(seed >> (10 + 6 * i)) % (sizeof kLetters - 1)];
    temporary = target + suffix;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The temporary file `temporary`, created afresh: whatever a stopped run left under its name
// (a file, or a link planted there) is removed first, never written through.
int CreateFixed(const std::string& temporary) {
  struct stat info;
  if (::lstat(temporary.c_str(), &info) == 0 && ::unlink(temporary.c_str()) != 0) return -1;
  return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// A named pipe, a device or a folder is written where it is: replacing it by a plain file
// would take it from whatever reads it.
std::string WriteInPlace(const std::string& target, const std::vector<std::string_view>& pieces) {
  int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure("cannot open", target);
  std::string problem;
  if (!WritePiecesFully(fd, pieces)) problem = Failure("cannot write", target);
  if (::close(fd) != 0 && problem.empty()) problem = Failure("cannot write", target);
  return problem;
}

// Gives the new file the replaced one's mode, owner and group. The owner can only be kept by
// a program allowed to give files away; the group then still can be when the program's user
// belongs to it. Neither failing is a failure of the replacement.
std::string KeepAttributes(int fd, const struct stat& old, const std::string& temporary) {
  if (::fchmod(fd, old.st_mode & 07777) != 0) return Failure("cannot set the mode of", temporary);
  if (::fchown(fd, old.st_uid, old.st_gid) != 0)
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  return "";
}

// Reserves `length` bytes past `end` without changing the file's length, where the file
// system can; false when it cannot (errno says why: a full disk, the file-size limit).
bool ReservedAtEnd(int fd, off_t end, size_t length) {
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, end, static_cast<off_t>(length)) == 0 ||
         errno == EOPNOTSUPP || errno == ENOSYS;
}

}  // namespace

std::string FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop <= kLinkLimit; ++hop) {
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0) {
      return errno == ENOENT ? "" : Failure("cannot look at", target);
    }
    if (!S_ISLNK(info.st_mode)) return "";
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
    if (length < 0) return Failure("cannot read the link", target);
    link.resize(static_cast<size_t>(length));
    if (!link.empty() && link[0] != '/') link = FolderOf(target).append("/").append(link);
    target = link;
  }
  errno = ELOOP;
  return Failure("cannot follow the links of", path);
}

std::string ReplaceFile(const std::string& path, std::string_view bytes,
                        const ReplaceOptions& options) {
  return ReplaceFile(path, std::vector<std::string_view>{bytes}, options);
}

std::string ReplaceFile(const std::string& path, const std::vector<std::string_view>& pieces,
                        const ReplaceOptions& options) {
  std::string target;
  std::string problem = FollowLinks(path, target);
  if (!problem.empty()) return problem;
  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Failure("cannot look at", target);
  if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(target, pieces);
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();

  std::string temporary = options.temporaryPath;
  bool unique = temporary.empty() || target != path;
  int fd = unique ? CreateUnique(target, temporary) : CreateFixed(temporary);
  if (fd < 0) return Failure("cannot create a file beside", target);
  if (exists) problem = KeepAttributes(fd, old, temporary);
  // Reserving the space first places the copy at once, and finds a full disk before a byte
  // is written.
  if (problem.empty() && length > 0) {
    if (int error = ::posix_fallocate(fd, 0, static_cast<off_t>(length));
        error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      errno = error;
      problem = Failure("cannot write", temporary);
    }
  }
  if (problem.empty() && !WritePiecesFully(fd, pieces, 0)) {
    problem = Failure("cannot write", temporary);
  }
  if (problem.empty() && options.flush && ::fdatasync(fd) != 0) {
    problem = Failure("cannot write", temporary);
  }
  if (::close(fd) != 0 && problem.empty()) problem = Failure("cannot write", temporary);
  if (problem.empty() && ::rename(temporary.c_str(), target.c_str()) != 0) {
    problem = Failure("cannot rename the new file to", target);
  }
  if (!problem.empty()) {
    int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return problem;
  }
  if (options.flush && !FlushFolderOf(target)) return Failure("cannot flush the folder of", target);
  return "";
}

std::string AppendToFile(const std::string& path, std::string_view bytes, bool flush) {
  std::string target;
  if (std::string problem = FollowLinks(path, target); !problem.empty()) return problem;
  int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Failure("cannot open", target);
  std::string problem;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    problem = Failure("cannot read the state of", target);
  } else if (!S_ISREG(info.st_mode)) {
    problem = "cannot add to " + target + ": it is not a regular file";
  } else if (!ReservedAtEnd(fd, info.st_size, bytes.size()) || !WriteFully(fd, bytes)) {
    problem = Failure("cannot write", target);
  } else if (flush && ::fdatasync(fd) != 0) {
    problem = Failure("cannot flush", target);
  }
  ::close(fd);
  return problem;
}

std::string ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = path == "-" ? ::dup(0) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure("cannot open", path);
  bytes.clear();
  // A file's length is known ahead, so its bytes are held once, not in a buffer grown twice.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::string problem = Failure("cannot read", path);
      ::close(fd);
      return problem;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return "";
}

}  // namespace phonedb
