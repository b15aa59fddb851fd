// A preloaded library (LD_PRELOAD) that counts the file-changing calls of a process and
// stops it, or fails the call, just before the N-th one. Counted are write, pwrite, pwritev,
// ftruncate, fallocate and posix_fallocate, fsync and fdatasync on regular files (writes to
// pipes and terminals are not), and every rename, unlink and remove.
//
// Settings, from the environment:
//   PHONEDB_FAULT_AT      N: act at the N-th counted call (absent or 0: never)
//   PHONEDB_FAULT_MODE    stop (SIGKILL before the call), or enospc, eio, efbig: the N-th
//                         call and every counted call after it fail with that error, as a
//                         full disk, a failing device or a file-size limit would make them
//   PHONEDB_FAULT_REPORT  a file that gets the number of counted calls when the process
//                         ends normally
// A process that forks a child for each run (the fault driver's server) arms the child
// instead with phonedb_fault_arm, and reads the count with phonedb_fault_calls.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long counted = 0;
long faultAt = -1;
int faultError = 0;  // 0: stop
bool configured = false;

// The error a mode fails calls with; 0 for stop.
int ModeError(const char* mode) {
  if (mode == nullptr || std::strcmp(mode, "stop") == 0) return 0;
  if (std::strcmp(mode, "enospc") == 0) return ENOSPC;
  if (std::strcmp(mode, "eio") == 0) return EIO;
  if (std::strcmp(mode, "efbig") == 0) return EFBIG;
  std::fprintf(stderr, "fault shim: unknown mode %s\n", mode);
  std::_Exit(120);
}

void Arm(long at, const char* mode) {
  counted = 0;
  faultAt = at > 0 ? at : -1;
  faultError = ModeError(mode);
}

void Configure() {
  if (configured) return;
  configured = true;
  const char* at = std::getenv("PHONEDB_FAULT_AT");
  Arm(at != nullptr ? std::atol(at) : 0, std::getenv("PHONEDB_FAULT_MODE"));
}

template <typename Function>
Function Real(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "fault shim: no %s\n", name);
    std::_Exit(121);
  }
  return reinterpret_cast<Function>(symbol);
}

bool RegularFile(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Counts one file-changing call; answers the error it must fail with, or 0 to go ahead.
int Count() {
  Configure();
  ++counted;
  if (faultAt < 0 || counted < faultAt) return 0;
  if (faultError == 0) {
    ::kill(::getpid(), SIGKILL);
    std::_Exit(137);
  }
  return faultError;
}

int CountFd(int fd) {
  return RegularFile(fd) ? Count() : 0;
}

struct Reporter {
  ~Reporter() {
    const char* path = std::getenv("PHONEDB_FAULT_REPORT");
    if (path == nullptr) return;
    FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    std::fprintf(out, "%ld\n", counted);
    std::fclose(out);
  }
} reporter;

}  // namespace

#define FAIL_WITH(error, result) \
  do {                           \
    errno = (error);             \
    return (result);             \
  } while (false)

extern "C" {

// Counts from 0 again, acting at call `at` (0: never) in `mode`.
void phonedb_fault_arm(long at, const char* mode) {
  configured = true;
  Arm(at, mode);
}

long phonedb_fault_calls() {
  return counted;
}

ssize_t write(int fd, const void* bytes, size_t length) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd, bytes, length);
}

ssize_t pwrite(int fd, const void* bytes, size_t length, off_t offset) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd, bytes, length, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t length, off64_t offset) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd, bytes, length, offset);
}

ssize_t pwritev(int fd, const struct iovec* vectors, int count, off_t offset) {
  static auto real = Real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd, vectors, count, offset);
}

int ftruncate(int fd, off_t length) {
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd, length);
}

int ftruncate64(int fd, off64_t length) {
  static auto real = Real<int (*)(int, off64_t)>("ftruncate64");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  static auto real = Real<int (*)(int, int, off_t, off_t)>("fallocate");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd, mode, offset, length);
}

// posix_fallocate answers the error number instead of setting errno.
int posix_fallocate(int fd, off_t offset, off_t length) {
  static auto real = Real<int (*)(int, off_t, off_t)>("posix_fallocate");
  if (int error = CountFd(fd)) return error;
  return real(fd, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length) {
  static auto real = Real<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
  if (int error = CountFd(fd)) return error;
  return real(fd, offset, length);
}

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd);
}

int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  if (int error = CountFd(fd)) FAIL_WITH(error, -1);
  return real(fd);
}

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  if (int error = Count()) FAIL_WITH(error, -1);
  return real(from, to);
}

int unlink(const char* path) {
  static auto real = Real<int (*)(const char*)>("unlink");
  if (int error = Count()) FAIL_WITH(error, -1);
  return real(path);
}

int remove(const char* path) {
  static auto real = Real<int (*)(const char*)>("remove");
  if (int error = Count()) FAIL_WITH(error, -1);
  return real(path);
}

}  // extern "C"
