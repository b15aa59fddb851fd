// A preloaded library (LD_PRELOAD) that records the file-changing calls a process makes in
// one directory, for the power-cut test to rebuild the states a power cut could leave. Each
// call is passed on unchanged and appended to a log: the creation of a file, each write with
// its offset and bytes, cuts and reservations of a file's length, the flush of a file or of
// the directory, and every rename and removal. Writes to anything but a regular file (the
// workload's progress lines) are logged as notes, so the log tells which steps had been
// confirmed at each call.
//
// Settings, from the environment:
//   PHONEDB_RECORD      the log file
//   PHONEDB_RECORD_DIR  the directory whose files are recorded (an absolute path)
//
// The log's records, integers least significant byte first: u8 kind, u32 file, i64 value,
// u32 length and bytes of a name, u32 length and bytes of a second name, u32 length and bytes
// of data. Kinds are those of PowerCutOp (power_cut_log.h). Files are numbered from 1 in the
// order they were created; a call on a file the log did not see created is not logged.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fault/power_cut_log.h"

namespace {

using phonedb::testing::PowerCutOp;

template <typename Function>
Function Real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "power-cut recorder: no %s\n", name);
    std::_Exit(121);
  }
  return reinterpret_cast<Function>(symbol);
}

// Looked up on first use: a call may come from another library's start-up, before this
// library's own globals are made.
int RealOpen(const char* path, int flags, mode_t mode) {
  static auto real = Real<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

ssize_t RealWrite(int fd, const void* bytes, size_t length) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, bytes, length);
}

struct Recorder {
  int log = -1;
  std::string directory;
  std::map<std::pair<dev_t, ino_t>, uint32_t> files;
  uint32_t nextFile = 1;

  Recorder() {
    const char* path = std::getenv("PHONEDB_RECORD");
    const char* dir = std::getenv("PHONEDB_RECORD_DIR");
    if (path == nullptr || dir == nullptr) return;
    directory = dir;
    log = RealOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  }

  // The name of `path` inside the recorded directory, or empty when it is not in it.
  std::string NameOf(const char* path) const {
    if (log < 0 || path == nullptr) return "";
    std::string full = path;
    if (full.empty()) return "";
    if (full[0] != '/') {
      char cwd[PATH_MAX];
      if (::getcwd(cwd, sizeof cwd) == nullptr) return "";
      full = std::string(cwd) + "/" + full;
    }
    while (full.find("/./") != std::string::npos) full.replace(full.find("/./"), 3, "/");
    std::string prefix = directory + "/";
    if (full.rfind(prefix, 0) != 0) return "";
    std::string name = full.substr(prefix.size());
    return name.find('/') == std::string::npos ? name : "";
  }

  // The recorded number of the regular file `fd` is open on; 0 when it is not recorded.
  uint32_t FileOf(int fd) const {
    struct stat info;
    if (log < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    auto found = files.find({info.st_dev, info.st_ino});
    return found == files.end() ? 0 : found->second;
  }

  bool IsDirectoryFd(int fd) const {
    struct stat info;
    if (log < 0 || ::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    struct stat dir;
    return ::stat(directory.c_str(), &dir) == 0 && dir.st_dev == info.st_dev &&
           dir.st_ino == info.st_ino;
  }

  bool IsNote(int fd) const {
    struct stat info;
    return log >= 0 && ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
  }

  void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  }
  void PutText(std::string& out, const void* bytes, size_t length) {
    Put(out, length, 4);
    out.append(static_cast<const char*>(bytes), length);
  }

  void Record(PowerCutOp kind, uint32_t file, int64_t value, const std::string& name = "",
              const std::string& name2 = "", const void* data = nullptr, size_t length = 0) {
    std::string out;
    Put(out, static_cast<uint8_t>(kind), 1);
    Put(out, file, 4);
    Put(out, static_cast<uint64_t>(value), 8);
    PutText(out, name.data(), name.size());
    PutText(out, name2.data(), name2.size());
    PutText(out, data, length);
    size_t done = 0;
    while (done < out.size()) {
      ssize_t put = RealWrite(log, out.data() + done, out.size() - done);
      if (put <= 0) std::_Exit(122);
      done += static_cast<size_t>(put);
    }
  }

  void Opened(const char* path, int flags, bool existed, int fd) {
    if (fd < 0 || (flags & (O_CREAT | O_TRUNC)) == 0) return;
    std::string name = NameOf(path);
    if (name.empty()) return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (!existed) {
      uint32_t file = nextFile++;
      files[{info.st_dev, info.st_ino}] = file;
      Record(PowerCutOp::kCreate, file, 0, name);
    } else if ((flags & O_TRUNC) != 0) {
      if (uint32_t file = FileOf(fd)) Record(PowerCutOp::kTruncate, file, 0);
    }
  }

  void Written(int fd, const void* bytes, size_t length, off_t offset) {
    if (uint32_t file = FileOf(fd)) {
      Record(PowerCutOp::kWrite, file, offset, "", "", bytes, length);
    } else if (IsNote(fd)) {
      Record(PowerCutOp::kNote, 0, 0, "", "", bytes, length);
    }
  }
};

Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

bool Exists(const char* path) {
  struct stat info;
  return ::lstat(path, &info) == 0;
}

void Flushed(int fd) {
  Recorder& recorder = TheRecorder();
  if (uint32_t file = recorder.FileOf(fd)) {
    recorder.Record(PowerCutOp::kFlushFile, file, 0);
  } else if (recorder.IsDirectoryFd(fd)) {
    recorder.Record(PowerCutOp::kFlushDirectory, 0, 0);
  }
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  bool existed = Exists(path);
  int fd = RealOpen(path, flags, mode);
  TheRecorder().Opened(path, flags, existed, fd);
  return fd;
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  bool existed = Exists(path);
  int fd = RealOpen(path, flags, mode);
  TheRecorder().Opened(path, flags, existed, fd);
  return fd;
}

ssize_t write(int fd, const void* bytes, size_t length) {
  off_t offset = ::lseek(fd, 0, SEEK_CUR);
  ssize_t put = RealWrite(fd, bytes, length);
  if (put > 0) TheRecorder().Written(fd, bytes, static_cast<size_t>(put), offset);
  return put;
}

ssize_t pwrite(int fd, const void* bytes, size_t length, off_t offset) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  ssize_t put = real(fd, bytes, length, offset);
  if (put > 0) TheRecorder().Written(fd, bytes, static_cast<size_t>(put), offset);
  return put;
}

ssize_t pwrite64(int fd, const void* bytes, size_t length, off64_t offset) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  ssize_t put = real(fd, bytes, length, offset);
  if (put > 0) TheRecorder().Written(fd, bytes, static_cast<size_t>(put), offset);
  return put;
}

ssize_t pwritev(int fd, const struct iovec* vectors, int count, off_t offset) {
  static auto real = Real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
  ssize_t put = real(fd, vectors, count, offset);
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes.append(static_cast<const char*>(vectors[i].iov_base), vectors[i].iov_len);
  if (put > 0) TheRecorder().Written(fd, bytes.data(), static_cast<size_t>(put), offset);
  return put;
}

int ftruncate(int fd, off_t length) {
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  int result = real(fd, length);
  if (result == 0) {
    if (uint32_t file = TheRecorder().FileOf(fd)) {
      TheRecorder().Record(PowerCutOp::kTruncate, file, length);
    }
  }
  return result;
}

int ftruncate64(int fd, off64_t length) {
  return ftruncate(fd, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
  static auto real = Real<int (*)(int, off_t, off_t)>("posix_fallocate");
  int error = real(fd, offset, length);
  if (error == 0) {
    if (uint32_t file = TheRecorder().FileOf(fd)) {
      TheRecorder().Record(PowerCutOp::kReserve, file, offset + length);
    }
  }
  return error;
}

int posix_fallocate64(int fd, off64_t offset, off64_t length) {
  return posix_fallocate(fd, offset, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  static auto real = Real<int (*)(int, int, off_t, off_t)>("fallocate");
  int result = real(fd, mode, offset, length);
  if (result == 0 && mode == 0) {
    if (uint32_t file = TheRecorder().FileOf(fd)) {
      TheRecorder().Record(PowerCutOp::kReserve, file, offset + length);
    }
  }
  return result;
}

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  int result = real(fd);
  if (result == 0) Flushed(fd);
  return result;
}

int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  int result = real(fd);
  if (result == 0) Flushed(fd);
  return result;
}

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  int result = real(from, to);
  Recorder& recorder = TheRecorder();
  if (result == 0 && !recorder.NameOf(to).empty()) {
    recorder.Record(PowerCutOp::kRename, 0, 0, recorder.NameOf(from), recorder.NameOf(to));
  }
  return result;
}

int unlink(const char* path) {
  static auto real = Real<int (*)(const char*)>("unlink");
  int result = real(path);
  Recorder& recorder = TheRecorder();
  if (result == 0 && !recorder.NameOf(path).empty()) {
    recorder.Record(PowerCutOp::kRemove, 0, 0, recorder.NameOf(path));
  }
  return result;
}

int remove(const char* path) {
  static auto real = Real<int (*)(const char*)>("remove");
  int result = real(path);
  Recorder& recorder = TheRecorder();
  if (result == 0 && !recorder.NameOf(path).empty()) {
    recorder.Record(PowerCutOp::kRemove, 0, 0, recorder.NameOf(path));
  }
  return result;
}

}  // extern "C"
