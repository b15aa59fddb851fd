#include "platform/full_write.h"

#include <unistd.h>

#include <cerrno>

namespace phonedb {

bool WriteFully(int fd, std::string_view bytes, off_t offset, bool (*stop)()) {
  while (!bytes.empty()) {
    if (stop != nullptr && stop()) return false;
    ssize_t written = offset >= 0 ? pwrite(fd, bytes.data(), bytes.size(), offset)
                                  : write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
    if (offset >= 0) offset += static_cast<off_t>(written);
  }
  return true;
}

}  // namespace phonedb
