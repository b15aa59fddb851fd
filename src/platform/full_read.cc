#include "platform/full_read.h"

#include <unistd.h>

#include <cerrno>

namespace phonedb {

ssize_t ReadUpTo(int fd, void* bytes, size_t length, off_t offset) {
  auto* into = static_cast<char*>(bytes);
  size_t done = 0;
  while (done < length) {
    ssize_t got = pread(fd, into + done, length - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace phonedb
